# Run by CPack between installing into its staging folders and packing them. Debian keeps the
# programs of games in /usr/games, where `cmake --install` puts them in bin: the bin folder of the
# game's package, which holds the program alone, becomes its games folder.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/game${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB in_bin RELATIVE "${usr}/bin" "${usr}/bin/*")
if(NOT in_bin STREQUAL "solvane")
  message(FATAL_ERROR "The game's bin folder holds '${in_bin}', not the program alone")
endif()
file(RENAME "${usr}/bin" "${usr}/games")
