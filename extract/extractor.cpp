/*
 * Turns a disc image into a list of weighted tasks, each making the bytes of one library file, and
 * then runs that list on one or more threads. `open` must come first: it opens the image, lets
 * `prepare` and `plan_resources` fill the list, then drops the tasks whose path a later one
 * repeats. `run` hands tasks out by index under a mutex, and each worker gives its finished bytes
 * to the taker outside that lock. Workers share the task list and the archives in memory without
 * changing them, but each reads the disc through a `CdImage` of its own.
 */
#include "extract/extractor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "documents/ascii.h"
#include "extract/bga_convert.h"
#include "extract/intro_sheet.h"
#include "extract/plain_name.h"
#include "extract/png.h"
#include "extract/ptx.h"
#include "extract/res.h"
#include "extract/stf.h"

namespace kav::extract {

namespace {

std::vector<uint8_t> png_of(const Image& image) {
    return encode_png(image.width, image.height, image.channels, image.pixels);
}

// A disc name fit to become a library file name: plain itself, and so is what is left of it
// without its ending.
bool plain_with_stem(std::string_view name) { return is_plain_name(name) && is_plain_name(stem_of(name)); }

}  // namespace

std::string code_of_escaped_exception() {
    try {
        // Rethrows the exception being handled, so that the clauses below can sort it by type.
        // Outside a catch block there is none to rethrow and the program would end.
        throw;
    } catch (const std::bad_alloc&) {
        return "no-memory";
    } catch (...) {
        return "damaged";
    }
}

bool has_suffix(std::string_view name, std::string_view suffix) {
    // Only the name is lowered, so a suffix with a capital never matches. The size test comes
    // first because the subtraction would wrap for a name shorter than the suffix.
    return name.size() >= suffix.size() && lower_ascii(name.substr(name.size() - suffix.size())) == suffix;
}

std::string stem_of(std::string_view name) {
    // Only the last dot counts: "A.B.PTX" gives "a.b", a name without a dot is kept whole, and
    // ".PTX" gives an empty stem.
    const size_t dot = name.rfind('.');
    return lower_ascii(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool Extractor::fail(const std::string& code) {
    error_ = code;
    return false;
}

bool Extractor::open(SourceMaker make_source) {
    make_source_ = std::move(make_source);
    if (!make_source_ || !image_.open(make_source_(), error_)) return false;
    if (!prepare()) return false;
    // Waits for the whole plan, since different steps can reach one path: an entry X.PTX of
    // TITLE.RES and the file TITLE/X.PTX both become "png/title/x.png".
    keep_last_task_of_each_path();
    return true;
}

void Extractor::add_task(double weight, std::string path, std::function<bool(TaskContext&, std::vector<uint8_t>&)> run) {
    tasks_.push_back({weight, std::move(path), std::move(run)});
    total_weight_ += weight;
}

void Extractor::keep_last_task_of_each_path() {
    std::vector<bool> kept(tasks_.size());
    std::unordered_set<std::string_view> later_paths;
    // Going backwards, the first sight of a path is its last task, and `insert` reports true just
    // then: paths a, b, a give false, true, true. The views point into the tasks' own strings, so
    // no task may move before this loop ends.
    for (size_t i = tasks_.size(); i-- > 0;) kept[i] = later_paths.insert(tasks_[i].path).second;
    std::vector<Task> plan;
    total_weight_ = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (!kept[i]) continue;
        total_weight_ += tasks_[i].weight;
        // Moving in forward order keeps the plan's order, by which `run` decides which failure is
        // the earliest.
        plan.push_back(std::move(tasks_[i]));
    }
    tasks_ = std::move(plan);
}

std::string Extractor::run(int workers, const FileTaker& take, const ProgressTaker& progress,
                           const std::atomic<bool>* stop) {
    // A failed `open` or an earlier failed or cancelled run leaves its error here, and no task
    // starts again.
    if (!error_.empty()) return error_;
    std::mutex mutex;
    // The first task not yet handed out. The mutex guards it together with `done`, `shown` and the
    // failure record below.
    size_t next = 0;
    double done = 0;
    int shown = -1;
    // The failure of the earliest task that failed: the one a single worker would have stopped at,
    // whatever the workers, since a task's outcome depends only on the disc.
    size_t failed_task = tasks_.size();
    std::string first_error;
    // Call with the mutex held. If task 7 fails and then task 4, still running on another worker,
    // fails too, 4 replaces 7; a later failure of 9 changes nothing. Tasks start in index order
    // and those started are finished, so the earliest failure is found.
    auto record_failure = [&](size_t index, const std::string& code) {
        if (first_error.empty() || index < failed_task) {
            failed_task = index;
            first_error = code;
        }
    };
    // What escapes a task, its taker or the progress (an allocation the system refuses, an
    // exception of a library) ends here, at the worker's edge, as the failure of the task in hand.
    auto work = [&](CdImage& image) {
        TaskContext context{image, {}};
        // Declared outside the try block so that the handler can still tell which task was in
        // hand.
        size_t index = 0;
        try {
            while (true) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Failure and stop are looked at only between tasks, so a task already started
                    // runs to its end.
                    if (!first_error.empty() || next >= tasks_.size() || (stop && stop->load())) return;
                    index = next++;
                }
                const Task& task = tasks_[index];
                OutputFile file{task.path, {}};
                context.error.clear();
                std::string code;
                // An empty code means success. The taker runs without the lock, so a slow one
                // doesn't hold up the other workers, and it gets nothing from a failed task.
                if (!task.run(context, file.bytes)) code = context.error.empty() ? "damaged" : context.error;
                else code = take(std::move(file));
                std::lock_guard<std::mutex> lock(mutex);
                if (!code.empty()) {
                    record_failure(index, code);
                    return;
                }
                done += task.weight;
                // Rounded down and capped at 100, as summed fractions can drift: with 1 of 31.3
                // done this is 3. A plan without weight counts as complete.
                const int percent = total_weight_ > 0 ? std::min(100, static_cast<int>(done / total_weight_ * 100.0)) : 100;
                // Called with the lock still held, which keeps the calls single and rising.
                // `shown` starts at -1, so 0 is reported too.
                if (percent > shown && progress) progress(percent);
                shown = std::max(shown, percent);
            }
        } catch (...) {
            const std::string code = code_of_escaped_exception();
            // Unwinding has already released a lock taken in the loop, so locking again here can't
            // deadlock.
            std::lock_guard<std::mutex> lock(mutex);
            record_failure(index, code);
        }
    };

    // This thread is the first worker, with the image already open; the others open their own.
    std::vector<std::unique_ptr<CdImage>> images;
    // No more workers than tasks: 8 workers for 3 tasks open two further images. One that fails to
    // open just means a worker fewer, as this thread can finish the plan alone.
    for (int w = 1; w < workers && static_cast<size_t>(w) < tasks_.size(); ++w) {
        auto image = std::make_unique<CdImage>();
        std::string ignored;
        if (image->open(make_source_(), ignored)) images.push_back(std::move(image));
    }
    std::vector<std::thread> threads;
    // Room is made before the first thread starts, so the vector doesn't reallocate while threads
    // run.
    threads.reserve(images.size());
    for (const std::unique_ptr<CdImage>& image : images) {
        // A system that gives no more threads leaves the work to the workers that started.
        try {
            // `std::ref` is needed because a thread copies its arguments. `work` is copied too,
            // but it captures by reference, so the copies share one set of counters.
            threads.emplace_back(work, std::ref(*image));
        } catch (const std::system_error&) {
            break;
        }
    }
    work(image_);
    // After the joins no worker is left, so the shared values are read below without the mutex.
    for (std::thread& thread : threads) thread.join();

    if (!first_error.empty()) {
        error_ = first_error;
        return error_;
    }
    // Without a failure, only a stop leaves tasks that never started.
    if (next < tasks_.size()) {
        error_ = "cancelled";
        return error_;
    }
    // Rounding can leave the last figure at 99, and an empty plan has reported nothing yet.
    if (shown < 100 && progress) progress(100);
    return {};
}

void Extractor::add_copy(const std::string& disc_path, const std::string& library_path, double weight) {
    add_task(weight, library_path, [disc_path](TaskContext& x, std::vector<uint8_t>& out) {
        // Read when the task runs, through the worker's own image, so a missing file shows up in
        // `run` and not in `open`.
        std::optional<std::vector<uint8_t>> bytes = x.image.read_file(disc_path);
        if (!bytes) return x.fail("wrong-disc");
        out = std::move(*bytes);
        return true;
    });
}

void Extractor::add_image(Bytes archive, uint64_t offset, uint64_t size, const std::string& library_path) {
    // The captured shared pointer keeps the archive's bytes alive for as long as the task exists.
    add_task(1, library_path, [archive, offset, size](TaskContext& x, std::vector<uint8_t>& out) {
        std::optional<Image> image = decode_ptx(archive->data() + offset, static_cast<size_t>(size));
        if (!image) return x.fail("damaged");
        out = png_of(*image);
        return true;
    });
}

bool Extractor::prepare() {
    add_copy("Kav/STAGE.CFG", "stage.cfg", 1);
    add_copy("Kav/KAV.BIN", "kav.bin", 1);
    add_copy("Kav/DATAS/KAV.MTL", "kav.mtl", 1);
    add_copy("Kav/DATAS/GAMESCR.SPR", "spr/gamescr.spr", 1);

    // Read while planning, because its entries decide the tasks; those then decode from memory
    // without going back to the disc.
    std::optional<std::vector<uint8_t>> dat = image_.read_file("Kav/DATAS/KAV.DAT");
    if (!dat) return fail("wrong-disc");
    kav_dat_ = std::make_shared<const std::vector<uint8_t>>(std::move(*dat));
    std::optional<std::vector<ResEntry>> dat_entries = parse_res(*kav_dat_);
    if (!dat_entries) return fail("damaged");
    for (const ResEntry& entry : *dat_entries) {
        // Names from the disc become parts of output paths, so one unfit name refuses the whole
        // disc.
        if (!plain_with_stem(entry.name)) return fail("damaged");
        add_image(kav_dat_, entry.offset, entry.size, "png/" + stem_of(entry.name) + ".png");
    }

    if (!plan_resources()) return false;

    for (const IsoEntry& title : image_.list("Kav/DATAS/TITLE")) {
        if (!has_suffix(title.name, ".ptx")) continue;
        if (!plain_with_stem(title.name)) return fail("damaged");
        const std::string path = "Kav/DATAS/TITLE/" + title.name;
        const std::string out = "png/title/" + stem_of(title.name) + ".png";
        add_task(1, out, [path](TaskContext& x, std::vector<uint8_t>& png) {
            std::optional<std::vector<uint8_t>> bytes = x.image.read_file(path);
            // The listing has already shown this file, so failing to read it isn't taken for a
            // wrong disc.
            if (!bytes) return x.fail("read-failed");
            std::optional<Image> image = decode_ptx(bytes->data(), bytes->size());
            if (!image) return x.fail("damaged");
            png = png_of(*image);
            return true;
        });
    }

    add_task(30, "png/intro.png", [](TaskContext& x, std::vector<uint8_t>& png) {
        std::optional<std::vector<uint8_t>> bytes = x.image.read_file("Kav/INTRO.ANI");
        if (!bytes) return x.fail("wrong-disc");
        std::optional<Image> sheet = intro_sheet(*bytes);
        if (!sheet) return x.fail("damaged");
        png = png_of(*sheet);
        return true;
    });

    for (const IsoEntry& chart : image_.list("Kav/DATAS/STEP")) {
        if (!has_suffix(chart.name, ".stf")) continue;
        if (!plain_with_stem(chart.name)) return fail("damaged");
        const std::string path = "Kav/DATAS/STEP/" + chart.name;
        // The task runs after the listing is gone, so it captures copies of the path and name.
        const std::string name = chart.name;
        add_task(0.3, "charts/" + stem_of(name) + ".json", [path, name](TaskContext& x, std::vector<uint8_t>& out) {
            std::optional<std::vector<uint8_t>> bytes = x.image.read_file(path);
            if (!bytes) return x.fail("read-failed");
            std::string json = stf_to_json(*bytes, name);
            if (json.empty()) return x.fail("damaged");
            out.assign(json.begin(), json.end());
            return true;
        });
    }

    add_copy("Kav/DATAS/MODEL/RAGE.3DM", "dancer/rage.3dm", 1);
    add_copy("Kav/DATAS/MODEL/NONSTOP.CAM", "dancer/nonstop.cam", 1);
    add_copy("Kav/DATAS/MOTION/RAGE.CON", "dancer/rage.con", 1);
    for (const IsoEntry& motion : image_.list("Kav/DATAS/MOTION")) {
        if (has_suffix(motion.name, ".mcf") || has_suffix(motion.name, ".ski")) {
            if (!plain_with_stem(motion.name)) return fail("damaged");
            add_copy("Kav/DATAS/MOTION/" + motion.name, "dancer/" + lower_ascii(motion.name), 0.5);
        }
    }

    for (const CdTrack& track : image_.tracks()) {
        if (!track.audio) continue;
        char out[32];
        std::snprintf(out, sizeof out, "wav/track%02d.wav", track.number);
        // CD audio has 75 frames a second, so a weight of 1 is two seconds of sound: a
        // three-minute track of 13500 frames weighs 90.
        add_task(track.frame_count / 150.0, out, [track](TaskContext& x, std::vector<uint8_t>& bytes) {
            std::optional<std::vector<uint8_t>> wav = x.image.read_audio_wav(track);
            if (!wav) return x.fail("read-failed");
            bytes = std::move(*wav);
            return true;
        });
    }
    return true;
}

bool Extractor::plan_resources() {
    const std::vector<IsoEntry> listing = image_.list("Kav/DATAS/RES");
    // An empty listing is an error here, while an empty TITLE, STEP or MOTION listing merely adds
    // no tasks.
    if (listing.empty()) return fail("wrong-disc");
    for (const IsoEntry& file : listing) {
        if (!has_suffix(file.name, ".res")) continue;
        if (!plain_with_stem(file.name)) return fail("damaged");
        std::optional<std::vector<uint8_t>> bytes = image_.read_file("Kav/DATAS/RES/" + file.name);
        if (!bytes) return fail("read-failed");
        Bytes archive = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
        std::optional<std::vector<ResEntry>> entries = parse_res(*archive);
        if (!entries) return fail("damaged");
        archives_.push_back(archive);
        const std::string a = stem_of(file.name);
        for (const ResEntry& entry : *entries) {
            if (!plain_with_stem(entry.name)) return fail("damaged");
            const uint8_t* data = archive->data() + entry.offset;
            if (has_suffix(entry.name, ".bga")) {
                const std::string name = entry.name;
                const uint64_t offset = entry.offset, size = entry.size;
                // Named after the archive and not the entry: A.BGA and B.BGA in X.RES both plan
                // "bga/x.json", and B's task is the one kept.
                add_task(0.3, "bga/" + a + ".json", [archive, offset, size, name](TaskContext& x, std::vector<uint8_t>& out) {
                    std::string json = bga_to_json({archive->data() + offset, static_cast<size_t>(size)}, name);
                    if (json.empty()) return x.fail("damaged");
                    out.assign(json.begin(), json.end());
                    return true;
                });
            } else if (has_suffix(entry.name, ".spr")) {
                const uint64_t offset = entry.offset, size = entry.size;
                add_task(0.1, "spr/" + a + "/" + lower_ascii(entry.name), [archive, offset, size](TaskContext&, std::vector<uint8_t>& out) {
                    out.assign(archive->begin() + static_cast<std::ptrdiff_t>(offset),
                               archive->begin() + static_cast<std::ptrdiff_t>(offset + size));
                    return true;
                });
            } else if (has_suffix(entry.name, ".ptx") && entry.size >= 16 && std::memcmp(data, "PTX\0", 4) == 0) {
                // A .ptx entry under 16 bytes or without the PTX mark is passed over silently,
                // whereas each KAV.DAT entry becomes a picture task whatever its start.
                add_image(archive, entry.offset, entry.size, "png/" + a + "/" + stem_of(entry.name) + ".png");
            }
        }
    }
    return true;
}

}  // namespace kav::extract
