// The launcher's GTK 3 widgets. They only show the launcher model and forward the user's actions
// to it; the model decides every text, enabled state and setting.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/files.h"
#include "desktop/launcher/job_runner.h"
#include "desktop/launcher/launcher.h"
#include "desktop/launcher/launcher_model.h"
#include "desktop/platform.h"

namespace kav::desktop {

namespace {

constexpr const char* kWindowTitle = "Solvane: 2nd Reimplementation";
// The title label: the product name with its first five letters in orange.
constexpr const char* kTitleMarkup =
    "<span foreground=\"#FF6A1F\">Solva</span>ne: 2nd Reimplementation";
constexpr const char* kQuitItem = "Quit Solvane 2nd";
constexpr const char* kMenuTitle = "Solvane 2nd";

// Sizes in pixels.
constexpr int kMargin = 36;
// Two columns and the gap between them: 2 * 400 + 48 = 848. Change it together with those two, or
// the title and its separator no longer span the columns.
constexpr int kFullWidth = 848;
constexpr int kColumnWidth = 400;
constexpr int kColumnGap = 48;
constexpr int kRowGap = 12;
constexpr int kTitleSize = 24;
constexpr int kTextSize = 13;
constexpr int kNoteSize = 12;

// The status line's colour for an error.
constexpr guint16 kWarnRed = 0xffff, kWarnGreen = 138 * 257, kWarnBlue = 92 * 257;

// kSecondary draws the text with GTK's "dim-label" style class.
enum class Tone { kLabel, kSecondary };

// Everything in this class runs on the main thread except the wake function given to runner_. User
// signals go to the model, and the render functions then copy the model back into the widgets;
// rendering_ keeps that copying from being taken for user actions.
class LauncherWindow {
public:
    // The runner calls this wake function from its worker thread. g_idle_add may be called from
    // any thread and only schedules on_posts on the main loop, so the worker touches no widget.
    LauncherWindow()
        : model_(load_settings()), runner_([this] { g_idle_add(&LauncherWindow::on_posts, this); }) {}

    void start() {
        // The widgets must exist before render_texts fills them. show_library then reads the disk,
        // which decides whether the launch button is enabled before the window first appears.
        build_window();
        render_texts();
        show_library();
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        gtk_widget_show_all(window_);
        gtk_window_present(GTK_WINDOW(window_));
        // Keyboard users start on the first button.
        gtk_widget_grab_focus(choose_disc_);
    }

    // The window goes at once; a running job stops at its next safe point as the launcher is
    // destroyed.
    void close() {
        // Asks the job to stop first, so that it is already winding down while the window is being
        // hidden.
        runner_.stop();
        gtk_widget_hide(window_);
        // The main loop has ended by now and no longer sends requests to the display. Without the
        // flush the window could stay visible while the destructor of runner_ waits for the
        // worker.
        gdk_display_flush(gdk_display_get_default());
    }

private:
    // ---- building -------------------------------------------------------------------------------

    void build_window() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), kWindowTitle);
        gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_NORMAL);
        // TRUE keeps GTK from destroying the window, so window_ is still valid when close() hides
        // it after the main loop.
        g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                             gtk_main_quit();
                             return TRUE;
                         }),
                         nullptr);
        // A handler connected to the window runs before the window's own key handling, so on_key
        // sees Return before the focused widget does.
        g_signal_connect(window_, "key-press-event", G_CALLBACK(&LauncherWindow::on_key), this);

        GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(window_), outer);
        gtk_box_pack_start(GTK_BOX(outer), build_menu(), FALSE, FALSE, 0);

        // The margin belongs to this inner box and not to the window, so the menu bar above it
        // reaches the window's edges.
        root_ = new_column();
        gtk_container_set_border_width(GTK_CONTAINER(root_), kMargin);
        gtk_box_pack_start(GTK_BOX(outer), root_, TRUE, TRUE, 0);
        // stack_ and width_ steer the building functions below: each new widget is packed at the
        // end of stack_ and asks for width_ pixels. Set both before adding widgets; the order of
        // the calls is the order on screen.
        stack_ = root_;
        width_ = kFullWidth;

        GtkWidget* title = label(std::nullopt, kTitleSize, true);
        gtk_label_set_markup(GTK_LABEL(title), kTitleMarkup);
        add_separator();

        GtkWidget* columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kColumnGap);
        gtk_widget_set_valign(columns, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(root_), columns, FALSE, FALSE, 0);
        GtkWidget* left = new_column();
        GtkWidget* right = new_column();
        for (GtkWidget* column : {left, right}) {
            gtk_widget_set_valign(column, GTK_ALIGN_START);
            gtk_box_pack_start(GTK_BOX(columns), column, FALSE, FALSE, 0);
        }
        // The title and its separator took the full width; from here on everything is made for one
        // column.
        width_ = kColumnWidth;

        stack_ = left;
        label("instructions", kTextSize, true);
        label("loadOriginals", kTextSize);
        label("chdUse", kTextSize);
        label("romUse", kTextSize);
        add_separator();
        label("fileSelection", kTextSize, true);
        // Labels made without a key are left out of translated_; their text is set by their own
        // render function.
        status_ = label(std::nullopt, kTextSize, false, Tone::kSecondary);
        progress_ = gtk_progress_bar_new();
        gtk_widget_set_size_request(progress_, width_, -1);
        // Keeps gtk_widget_show_all in start() from revealing the bar; render_controls shows it
        // only while a job runs.
        gtk_widget_set_no_show_all(progress_, TRUE);
        append(progress_);
        choose_disc_ = add_button(G_CALLBACK(&LauncherWindow::on_choose_disc));
        add_sounds_ = add_button(G_CALLBACK(&LauncherWindow::on_add_sounds));
        sound_status_ = label(std::nullopt, kNoteSize, false, Tone::kSecondary);
        label("extractNote", kNoteSize, false, Tone::kSecondary);
        label("legalNote", kNoteSize, false, Tone::kSecondary);

        stack_ = right;
        label("additionalSettings", kTextSize, true);
        // The pop-ups stay empty here and are filled by render_texts, so building them triggers no
        // save.
        aspect_ = add_popup("aspectRatio", G_CALLBACK(&LauncherWindow::on_setting));
        language_ = add_popup("menuLanguage", G_CALLBACK(&LauncherWindow::on_language));
        display_ = add_popup("displayMode", G_CALLBACK(&LauncherWindow::on_setting));
        opacity_label_ = label(std::nullopt, kNoteSize, false, Tone::kSecondary);
        opacity_ = add_slider();
        unlock_ = add_checkbox();
        verada_ = add_checkbox();
        map_keys_ = add_button(G_CALLBACK(&LauncherWindow::on_map_keys));
        label("padDebounce", kNoteSize, false, Tone::kSecondary);
        pad_debounce_ = add_spin_button();
        calibrate_ = add_button(G_CALLBACK(&LauncherWindow::on_calibrate));
        calibrate_visual_ = add_button(G_CALLBACK(&LauncherWindow::on_calibrate_visual));
        offsets_label_ = label(std::nullopt, kNoteSize, false, Tone::kSecondary);
        add_separator();
        launch_ = add_button(G_CALLBACK(&LauncherWindow::on_launch));
    }

    GtkWidget* build_menu() {
        GtkAccelGroup* accelerators = gtk_accel_group_new();
        gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators);
        GtkWidget* bar = gtk_menu_bar_new();
        GtkWidget* top = gtk_menu_item_new_with_label(kMenuTitle);
        GtkWidget* menu = gtk_menu_new();
        GtkWidget* quit = gtk_menu_item_new_with_label(kQuitItem);
        // The accelerator group is attached to the window, so Ctrl+Q activates the item while the
        // menu is closed too.
        gtk_widget_add_accelerator(quit, "activate", accelerators, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
        g_signal_connect(quit, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) { gtk_main_quit(); }), nullptr);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
        return bar;
    }

    static GtkWidget* new_column() {
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kRowGap);
        gtk_widget_set_halign(column, GTK_ALIGN_START);
        return column;
    }

    void append(GtkWidget* widget) {
        // Without this the box would stretch the widget to its own width instead of leaving it at
        // the requested one.
        gtk_widget_set_halign(widget, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(stack_), widget, FALSE, FALSE, 0);
    }

    // A wrapping label of the current width; with a key it is re-labelled on every language change.
    GtkWidget* label(std::optional<std::string> key, int size, bool bold = false, Tone tone = Tone::kLabel) {
        GtkWidget* widget = gtk_label_new("");
        GtkLabel* l = GTK_LABEL(widget);
        gtk_label_set_line_wrap(l, TRUE);
        gtk_label_set_line_wrap_mode(l, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_selectable(l, FALSE);
        // Aligns the text to the left inside the fixed width; a label centres its text by default.
        gtk_label_set_xalign(l, 0);
        // A small natural width lets the size request decide: the label wraps at exactly `width_`.
        gtk_label_set_max_width_chars(l, 1);
        gtk_widget_set_size_request(widget, width_, -1);
        PangoAttrList* attributes = pango_attr_list_new();
        // Pango counts sizes in units of 1/PANGO_SCALE, so 13 pixels are passed as 13 * 1024 =
        // 13312. An absolute size does not follow the desktop's font resolution, which keeps the
        // texts in proportion to the fixed column widths.
        pango_attr_list_insert(attributes, pango_attr_size_new_absolute(size * PANGO_SCALE));
        if (bold) pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        gtk_label_set_attributes(l, attributes);
        // The label holds its own reference to the list, so the one made here is given up.
        pango_attr_list_unref(attributes);
        if (tone == Tone::kSecondary) gtk_style_context_add_class(gtk_widget_get_style_context(widget), "dim-label");
        // The label stays empty until render_texts looks its key up in the model.
        if (key) translated_.push_back({widget, *key});
        append(widget);
        return widget;
    }

    void add_separator() {
        GtkWidget* line = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_widget_set_size_request(line, width_, 1);
        append(line);
    }

    // The action must take the widget and a LauncherWindow*, in that order. GCallback erases the
    // type, so the compiler does not check this.
    GtkWidget* add_button(GCallback action) {
        GtkWidget* button = gtk_button_new_with_label("");
        gtk_widget_set_size_request(button, width_, -1);
        g_signal_connect(button, "clicked", action, this);
        append(button);
        return button;
    }

    // Adds a small translated caption and the pop-up under it. "changed" also fires when the
    // program selects an item, so the action has to check rendering_.
    GtkWidget* add_popup(const char* key, GCallback action) {
        label(key, kNoteSize, false, Tone::kSecondary);
        GtkWidget* popup = gtk_combo_box_text_new();
        gtk_widget_set_size_request(popup, width_, -1);
        g_signal_connect(popup, "changed", action, this);
        append(popup);
        return popup;
    }

    GtkWidget* add_slider() {
        constexpr int kStep = LauncherModel::kOpacityStep, kMax = LauncherModel::kOpacityMax;
        GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, kMax, kStep);
        gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
        // Draws one unlabelled mark per tick: 0, 5, 10 and so on up to 100, 21 in all.
        for (int value = 0; value <= kMax; value += kStep) {
            gtk_scale_add_mark(GTK_SCALE(slider), value, GTK_POS_BOTTOM, nullptr);
        }
        // Set before the signals are connected. Otherwise on_opacity would run in the middle of
        // building and read checkboxes that do not exist yet.
        gtk_range_set_value(GTK_RANGE(slider), kMax);
        gtk_widget_set_size_request(slider, width_, -1);
        // Every move lands on a tick; every change of value is taken while the knob is dragged.
        g_signal_connect(slider, "change-value", G_CALLBACK(&LauncherWindow::on_slider_move), this);
        g_signal_connect(slider, "value-changed", G_CALLBACK(&LauncherWindow::on_opacity), this);
        append(slider);
        return slider;
    }

    GtkWidget* add_spin_button() {
        // The range comes from the same constants that snap_pad_debounce clamps to, so the field
        // and the model accept the same values.
        GtkWidget* field = gtk_spin_button_new_with_range(kPadDebounceMinMs, kPadDebounceMaxMs, 1);
        gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(field), TRUE);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(field), 0);
        // A typed value is taken when the field loses the focus or on Return.
        g_signal_connect(field, "value-changed", G_CALLBACK(&LauncherWindow::on_pad_debounce), this);
        append(field);
        return field;
    }

    GtkWidget* add_checkbox() {
        GtkWidget* box = gtk_check_button_new_with_label("");
        gtk_widget_set_size_request(box, width_, -1);
        // "toggled" also fires when render_texts sets the box from the settings; on_setting
        // ignores it then.
        g_signal_connect(box, "toggled", G_CALLBACK(&LauncherWindow::on_setting), this);
        append(box);
        return box;
    }

    // ---- showing the model ----------------------------------------------------------------------

    void render_texts() {
        // GTK emits the change signals from inside the setters below. The flag makes the handlers
        // return at once, so that half-filled widgets are not read back and saved over the
        // settings. Any setter added here for a widget with a handler belongs between the two
        // assignments.
        rendering_ = true;
        for (const auto& [widget, key] : translated_) gtk_label_set_text(GTK_LABEL(widget), model_.text(key).c_str());
        fill_popup(aspect_, model_.aspect_popup());
        fill_popup(language_, model_.language_popup());
        fill_popup(display_, model_.display_popup());
        gtk_range_set_value(GTK_RANGE(opacity_), model_.settings().sceneOpacity);
        gtk_button_set_label(GTK_BUTTON(unlock_), model_.text("unlockAll").c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(unlock_), model_.settings().unlockAll);
        gtk_button_set_label(GTK_BUTTON(verada_), model_.text("verada").c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(verada_), model_.settings().verada);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(pad_debounce_), model_.settings().padDebounceMs);
        rendering_ = false;
        // on_opacity returned early while the slider was being set, so its caption has to be drawn
        // explicitly.
        render_opacity();
        render_controls();
        render_status();
    }

    static void fill_popup(GtkWidget* popup, const PopupLook& look) {
        // Call this only with rendering_ set. Between the clearing and the new selection the
        // pop-up has no active item and reads as -1; a save at that moment would turn a stored
        // widescreen choice into the original aspect.
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(popup));
        for (const std::string& item : look.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(popup), item.c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(popup), look.selected);
    }

    static void show_control(GtkWidget* button, const ControlLook& look) {
        gtk_button_set_label(GTK_BUTTON(button), look.title.c_str());
        gtk_widget_set_sensitive(button, look.enabled);
    }

    void render_controls() {
        // Safe to repeat after any change: it reads everything afresh from the model and sends no
        // user action back.
        const LauncherControls c = model_.controls();
        show_control(choose_disc_, c.choose_disc);
        show_control(add_sounds_, c.add_sounds);
        show_control(launch_, c.launch);
        show_control(map_keys_, c.map_keys);
        show_control(calibrate_, c.calibrate);
        show_control(calibrate_visual_, c.calibrate_visual);
        gtk_label_set_text(GTK_LABEL(offsets_label_), model_.offsets_label().c_str());
        gtk_label_set_text(GTK_LABEL(sound_status_), c.sound_status.c_str());
        // GTK takes a fraction from 0 to 1, so 42 percent becomes 0.42.
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), model_.progress() / 100.0);
        gtk_widget_set_visible(progress_, c.progress_shown);
    }

    void render_status() {
        GtkLabel* l = GTK_LABEL(status_);
        gtk_label_set_text(l, model_.status_text().c_str());
        PangoAttrList* attributes = pango_attr_list_new();
        // Setting a label's attributes replaces the whole list, so the text size given at building
        // time has to be repeated here.
        pango_attr_list_insert(attributes, pango_attr_size_new_absolute(kTextSize * PANGO_SCALE));
        GtkStyleContext* style = gtk_widget_get_style_context(status_);
        if (model_.status_warns()) {
            pango_attr_list_insert(attributes, pango_attr_foreground_new(kWarnRed, kWarnGreen, kWarnBlue));
            // The dimming would also fade the warning colour, so it is taken off for an error and
            // put back for the next ordinary status.
            gtk_style_context_remove_class(style, "dim-label");
        } else {
            gtk_style_context_add_class(style, "dim-label");
        }
        gtk_label_set_attributes(l, attributes);
        pango_attr_list_unref(attributes);
    }

    void render_opacity() { gtk_label_set_text(GTK_LABEL(opacity_label_), model_.opacity_label().c_str()); }

    void show_library() {
        // Reads the library from disk at the start; after a job on_posts reads it again through
        // finish_job.
        model_.show_library(read_library_state());
        render_controls();
        render_status();
    }

    LauncherChoices choices() const {
        // The values must follow the field order of LauncherChoices: aspect, display, unlock_all,
        // verada. Swapping the two pop-ups or the two checkboxes would still compile.
        return {gtk_combo_box_get_active(GTK_COMBO_BOX(aspect_)), gtk_combo_box_get_active(GTK_COMBO_BOX(display_)),
                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(unlock_)) != FALSE,
                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(verada_)) != FALSE};
    }

    // ---- actions --------------------------------------------------------------------------------

    static void on_setting(GtkWidget*, LauncherWindow* self) {
        // Shared by the aspect and display pop-ups and both checkboxes. It saves all four
        // whichever one changed, and nothing needs redrawing because no other text depends on
        // them.
        if (!self->rendering_) self->model_.store_choices(self->choices());
    }

    static void on_language(GtkWidget*, LauncherWindow* self) {
        if (self->rendering_) return;
        self->model_.change_language(gtk_combo_box_get_active(GTK_COMBO_BOX(self->language_)), self->choices());
        // Every text changes with the language, the pop-ups' items included. This refills the very
        // pop-up whose signal is being handled; the nested "changed" signals end at the rendering_
        // check above.
        self->render_texts();
    }

    static gboolean on_slider_move(GtkRange* range, GtkScrollType, gdouble value, LauncherWindow*) {
        // `value` is where the knob would go: 63.7 / 5 = 12.74 rounds to 13, so it lands on 65. If
        // that differs from the present position, setting it fires "value-changed" and on_opacity
        // saves it.
        gtk_range_set_value(range, LauncherModel::snap_opacity(value));
        // TRUE stops GTK's own handler, which would otherwise move the knob to the unrounded
        // value.
        return TRUE;
    }

    static void on_opacity(GtkRange* range, LauncherWindow* self) {
        if (self->rendering_) return;
        self->model_.change_opacity(gtk_range_get_value(range), self->choices());
        // Only the caption needs redrawing, as the knob already stands at the new value.
        self->render_opacity();
    }

    static void on_pad_debounce(GtkSpinButton* field, LauncherWindow* self) {
        if (self->rendering_) return;
        self->model_.change_pad_debounce(gtk_spin_button_get_value(field), self->choices());
    }

    static void on_choose_disc(GtkWidget*, LauncherWindow* self) { self->pick_file(JobKind::kDisc); }
    static void on_add_sounds(GtkWidget*, LauncherWindow* self) { self->pick_file(JobKind::kSoundRom); }
    static void on_launch(GtkWidget*, LauncherWindow* self) { self->start_instance(AppMode::kGame); }
    static void on_map_keys(GtkWidget*, LauncherWindow* self) { self->start_instance(AppMode::kKeyMap); }
    static void on_calibrate(GtkWidget*, LauncherWindow* self) { self->start_instance(AppMode::kCalibration); }
    static void on_calibrate_visual(GtkWidget*, LauncherWindow* self) {
        self->start_instance(AppMode::kVisualCalibration);
    }

    // Return presses "Launch game" whenever it can be pressed, wherever the focus is.
    static gboolean on_key(GtkWidget*, GdkEventKey* event, LauncherWindow* self) {
        const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_ISO_Enter;
        // While a job runs or no disc is extracted the launch button is disabled. FALSE then
        // passes the key on, and Return works the focused widget as usual.
        if (!enter || !gtk_widget_is_sensitive(self->launch_)) return FALSE;
        // Emits the button's "clicked" signal, so the key takes the same path through on_launch as
        // the mouse.
        gtk_button_clicked(GTK_BUTTON(self->launch_));
        return TRUE;
    }

    // The new instance runs on its own; this one ends whether or not it started.
    void start_instance(AppMode mode) {
        // Must come before open_application, because the new instance reads the saved settings
        // when it starts.
        model_.store_choices(choices());
        gtk_widget_hide(window_);
        open_application(mode);
        // Only ends the main loop; run_launcher then closes the window and returns.
        gtk_main_quit();
    }

    // The file dialog, modal over the window, showing only files of the job's extension (in any
    // letter case). Confirming a file starts its job; cancelling does nothing.
    void pick_file(JobKind kind) {
        const bool disc = kind == JobKind::kDisc;
        // The dialog is owned by the reference made here, which on_file_chosen releases once an
        // answer has come.
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            model_.text(disc ? "chooseChd" : "addSounds").c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN,
            nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, disc ? "CHD (*.chd)" : "kav10.u9 (*.u9)");
        // The pattern is matched with regard to case, hence the letter pairs: both "game.chd" and
        // "GAME.CHD" are listed.
        gtk_file_filter_add_pattern(filter, disc ? "*.[Cc][Hh][Dd]" : "*.[Uu]9");
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        // The "response" signal carries only the dialog and this window, so the kind of job is
        // kept here until the answer arrives.
        pending_kind_ = kind;
        g_signal_connect(dialog, "response", G_CALLBACK(&LauncherWindow::on_file_chosen), this);
        // Returns at once; the choice reaches on_file_chosen later through the main loop.
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    static void on_file_chosen(GtkNativeDialog* dialog, gint response, LauncherWindow* self) {
        if (response == GTK_RESPONSE_ACCEPT) {
            // Null when the choice has no local path, and then no job starts. The name is
            // allocated by GLib; the path copies it before g_free.
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                const std::filesystem::path path(name);
                g_free(name);
                self->run_job(self->pending_kind_, path);
            }
        }
        // Reached for a confirmed and a cancelled dialog alike, so the reference from pick_file is
        // dropped either way.
        g_object_unref(dialog);
    }

    void run_job(JobKind kind, const std::filesystem::path& path) {
        // Marks the launcher busy before the worker starts. The buttons are then redrawn as
        // disabled at once, without waiting for the first post.
        if (!model_.start_job(kind)) return;
        render_controls();
        render_status();
        // Both drivers get the address of the runner's stop flag, which stays valid because the
        // runner waits for its worker before it is destroyed.
        const ExtractionDriver disc = [](const std::filesystem::path& image, const Progress& progress,
                                         const std::atomic<bool>& stop) {
            return extract_game(image, progress, extraction_workers(), &stop);
        };
        const ExtractionDriver sounds = [](const std::filesystem::path& rom, const Progress& progress,
                                           const std::atomic<bool>& stop) { return extract_sounds(rom, progress, &stop); };
        runner_.start(kind == JobKind::kDisc ? disc : sounds, path);
    }

    // The worker's posts, in the order it made them.
    static gboolean on_posts(gpointer data) {
        auto* self = static_cast<LauncherWindow*>(data);
        // Takes all posts waiting, so one call may handle several percentages and the end
        // together. A later call scheduled for a post already taken finds an empty list and only
        // redraws.
        for (const JobPost& post : self->runner_.take_posts()) {
            if (post.finished) {
                // The library is read again because the extraction may have changed what is on
                // disk, even when it ended with an error.
                self->model_.finish_job(post.code, read_library_state());
            } else {
                self->model_.show_percent(post.percent);
            }
        }
        // Drawn once after the loop, so a burst of percentages costs a single redraw showing the
        // last one.
        self->render_controls();
        self->render_status();
        // Each wake adds a source of its own, so this one is used up after a single run.
        return G_SOURCE_REMOVE;
    }

    LauncherModel model_;
    // Destroyed before model_, as members go in reverse order; its destructor stops the job and
    // waits for the worker.
    JobRunner runner_;
    JobKind pending_kind_ = JobKind::kDisc;
    bool rendering_ = false;  // the widgets are being set from the model: their signals are not actions

    // A label whose text is fixed apart from the language, with the key to look it up again.
    struct TranslatedLabel {
        GtkWidget* label;
        std::string key;
    };
    std::vector<TranslatedLabel> translated_;
    // The box that append() packs into, used only while the window is being built.
    GtkWidget* stack_ = nullptr;
    int width_ = kFullWidth;

    // These pointers own nothing: GTK keeps the window, and the window keeps the widgets inside
    // it. They are null until build_window has run.
    GtkWidget* window_ = nullptr;
    GtkWidget* root_ = nullptr;
    GtkWidget* status_ = nullptr;
    GtkWidget* sound_status_ = nullptr;
    GtkWidget* progress_ = nullptr;
    GtkWidget* choose_disc_ = nullptr;
    GtkWidget* add_sounds_ = nullptr;
    GtkWidget* launch_ = nullptr;
    GtkWidget* map_keys_ = nullptr;
    GtkWidget* calibrate_ = nullptr;
    GtkWidget* calibrate_visual_ = nullptr;
    GtkWidget* offsets_label_ = nullptr;
    GtkWidget* aspect_ = nullptr;
    GtkWidget* language_ = nullptr;
    GtkWidget* display_ = nullptr;
    GtkWidget* opacity_label_ = nullptr;
    GtkWidget* opacity_ = nullptr;
    GtkWidget* unlock_ = nullptr;
    GtkWidget* verada_ = nullptr;
    GtkWidget* pad_debounce_ = nullptr;
};

}  // namespace

int run_launcher(int, char**) {
    // Numbers the extraction writes never follow the user's locale.
    gtk_disable_setlocale();
    // Set before GTK starts, since GTK derives the window's class name from the program name
    // during initialisation.
    g_set_prgname("solvane");
    g_set_application_name("Solvane 2nd");
    // Unlike gtk_init, which ends the program when no display can be opened, this reports the
    // failure and lets the caller get the 1.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "solvane: there is no display to show the launcher on.\n");
        return 1;
    }
    // The default settings object belongs to the display, so this has to follow the
    // initialisation.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    gtk_window_set_default_icon_name("solvane");

    // Ctrl-C in the terminal that started it, a closed terminal or the session's end close the
    // launcher as its window's close button does.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        // GLib runs this callback from the main loop and not inside the signal handler, so calling
        // GTK is allowed. Keeping the source means a second Ctrl-C is still caught and does not
        // kill the process while it is closing.
        g_unix_signal_add(signal, +[](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_CONTINUE;
        }, nullptr);
    }

    LauncherWindow launcher;
    launcher.start();
    // Returns after gtk_main_quit, whether that came from the window's close button, the menu, a
    // signal or a started instance.
    gtk_main();
    launcher.close();
    // Leaving the function destroys the launcher, which waits here for a running extraction to
    // reach its stopping point. The window is already gone by then.
    return 0;
}

}  // namespace kav::desktop
