/*
 * Drives a browsing session as one loop on the calling thread: read a key, act on it, take in
 * files that have arrived, paint. An action on the disk first puts up a question in the box; the
 * next key answers it, and a rescan then brings the records up to date. The browser is built on
 * the source, so after a rescan it is handed the new source before the old one goes. Long walks
 * either run on another thread while this one reads keys, or call back here to look at the
 * keyboard, so that q can stop them.
 */
#include "tui/session.h"

#include "platform/shell.h"
#include "results/dir_action_text.h"
#include "results/trash_text.h"
#include "scan/rescan.h"
#include "scan/subtree_tally.h"
#include "tui/background.h"
#include "tui/name_text.h"
#include "tui/scan_source.h"
#include "tui/size_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>

namespace talvek::tui {

// Members are initialised in the order the class declares them: source_ must stay declared before
// browser_, which is built on the object it owns.
Session::Session(Screen& screen, ScanState& state, std::unique_ptr<Source> source,
                 std::unique_ptr<FileFeed> files, const BrowseLook& look, bool actions,
                 unsigned threads)
    : screen_(screen),
      state_(state),
      source_(std::move(source)),
      browser_(*source_),
      files_(std::move(files)),
      look_(look),
      actions_(actions),
      threads_(threads) {
    // look_ is a copy; whatever the caller's look said, the frames must offer the same actions as
    // the keys carry out.
    look_.actions = actions;
}

void Session::Paint() {
    // The files' note counts in the number of rows, so the rows are set again for each frame,
    // before it is built.
    browser_.SetRows(LineRows(screen_.Rows(), !browser_.FilesNote().empty()));
    screen_.Paint(BrowseFrame(browser_, look_, screen_.Rows(), screen_.Cols()));
    // The frame is out: the rest of the order is made before the next key.
    browser_.Complete();
}

void Session::Run() {
    FollowFiles();
    TakeFiles();
    Paint();
    ReturnFreed();
    // A signal is noticed between two reads, so an idle session may take up to one wait to end.
    while (platform::InterruptSignal() == 0) {
        // While files are read the wait is short, so that they show soon after they are there.
        const bool reading = files_ && files_->Busy();
        const KeyPress k = screen_.Read(reading ? 10 : 250);
        bool changed = false;
        bool taken = false;
        if (k.key != Key::None) {
            // FollowFiles comes after each key since any of them may have led to a new listing; it
            // returns at once when none was made.
            if (!Handle(k)) return;
            FollowFiles();
            changed = true;
        }
        // `taken` is kept apart from `changed` so that the heap is trimmed after files arrive,
        // even under an unchanged listing number.
        if (TakeFiles()) changed = taken = true;
        if (changed) Paint();
        if (taken || trimmed_ != browser_.Generation()) ReturnFreed();
    }
}

// The walk's memory, a listing left (its lines) or read (on the reading thread), once the frame
// is out: the C library would keep it, and the peak of the next directory would come on top.
void Session::ReturnFreed() {
    // Noted here so that idle turns of the loop do not trim again for the same listing.
    trimmed_ = browser_.Generation();
    platform::ReturnFreedHeap();
}

// One request for each listing number of the browser. filesAsked_ starts at 0, so the first call
// asks only if that number is already past 0.
void Session::FollowFiles() {
    if (!files_ || filesAsked_ == browser_.Generation()) return;
    filesAsked_ = browser_.Generation();
    const tui::Handle dir = browser_.Current().handle;
    files_->Ask(dir, source_->PathText(dir), browser_.Key(), browser_.Reversed());
    // Looked at right after asking: an answer that is there at once gets no note.
    if (files_->Busy()) browser_.SetFilesNote("Reading its files ... (the keys go on)");
}

// True only when lines had come and the browser took them up; otherwise there is nothing new to
// paint.
bool Session::TakeFiles() {
    if (!files_) return false;
    std::optional<FileLines> lines = files_->Take();
    return lines && browser_.ShowFiles(std::move(*lines));
}

std::string Session::SelectedPath() const {
    const std::optional<Entry> e = browser_.Selected();
    if (!e) return {};
    // A directory's path ends with the separator, which is why a file's name can be put straight
    // after it: "/home/a/" and "b.txt" give "/home/a/b.txt".
    if (!e->IsFile()) return source_->PathText(e->handle);
    return source_->PathText(browser_.Current().handle) + std::string(e->name);
}

bool Session::Handle(const KeyPress& k) {
    // The order of these tests matters: a resize leaves an open box alone, Ctrl-C quits even from
    // a question, and any other key only closes the box, q included.
    if (k.key == Key::Resize) return true;
    if (k.key == Key::Interrupt) return false;
    if (!look_.box.empty()) {
        // Cleared before Answer, which may put up a box of its own, such as a refusal, that has to
        // stay.
        look_.box.clear();
        if (asked_ != Asked::Nothing) Answer(k);
        return true;
    }
    // A message lasts until the next key; it goes before Navigate, which may set a new one.
    look_.message.clear();
    const char c = k.key == Key::Char ? k.ch : 0;
    // The letters Navigate knows and those of the switch below do not overlap, so one key never
    // does both.
    Navigate(k);
    switch (c) {
        case 'q':
            return false;
        case '?':
            look_.box = HelpBox(actions_, look_.style.comparing);
            break;
        case 'i':
            Details();
            break;
        case 'f': {
            // A quarter of the screen, held between 3 and 10: 24 rows give 6, 8 rows give 3, 60
            // rows give 10.
            const size_t files = std::clamp<size_t>(screen_.Rows() / 4, 3, 10);
            look_.box = FilesBox(state_.Files.get(), look_.style, files, 6);
            break;
        }
        case 'r':
            if (!Refused()) Rescan("Rescanned ");
            break;
        case 'c':
        case 'd':
            // Once Refused is false a line is selected, so Selected() can be dereferenced here and
            // in Ask.
            if (Refused()) break;
            if (browser_.Selected()->IsFile()) {
                look_.message = "Clear and Delete act on directories: x moves a file to the trash";
                break;
            }
            Ask(c == 'c' ? Asked::Clear : Asked::Delete);
            break;
        case 'x':
            if (!Refused()) AskTrash();
            break;
        case 'u':
            // Does not go through Refused: putting back needs no selected line.
            if (actions_) Undo();
            break;
        default:
            break;
    }
    return true;
}

// Moving, entering, going up and sorting.
void Session::Navigate(const KeyPress& k) {
    const char c = k.key == Key::Char ? k.ch : 0;
    if (k.key == Key::Up || c == 'k') browser_.Move(-1);
    if (k.key == Key::Down || c == 'j') browser_.Move(1);
    if (k.key == Key::PageUp) browser_.PageUp();
    if (k.key == Key::PageDown) browser_.PageDown();
    if (k.key == Key::Home) browser_.Home();
    if (k.key == Key::End) browser_.End();
    if (k.key == Key::Enter || k.key == Key::Right || c == 'l') {
        const std::optional<Entry> e = browser_.Selected();
        if (e && e->IsFile()) look_.message = std::string(e->name) + " is a file";
        browser_.Enter();
    }
    if (k.key == Key::Left || k.key == Key::Back || c == 'h') browser_.Up();
    if (c == 't') browser_.Sort(SortKey::Tree);
    if (c == 's') browser_.Sort(SortKey::Root);
    if (c == 'n') browser_.Sort(SortKey::Name);
    // Growth needs old sizes, which entries carry only when two scans are compared.
    if (c == 'g' && look_.style.comparing) browser_.Sort(SortKey::Growth);
}

// Rescan, Clear and Delete act on the disk: not on a saved scan, and only on a selected line.
bool Session::Refused() {
    // Sets the message itself, so callers just stop on true. On false they may rely on a walked
    // tree and a selected line.
    if (!actions_) {
        look_.message = "Rescan, Clear and Delete act on a walked tree, not on a saved scan";
        return true;
    }
    if (!browser_.Selected()) {
        look_.message = "No directory selected";
        return true;
    }
    return false;
}

// Only a directory of a single walked scan has its kinds and ages counted, by walking it now; the
// cases that cannot have them, or need none, return earlier.
void Session::Details() {
    const std::optional<Entry> e = browser_.Selected();
    if (!e) {
        look_.message = "Nothing selected";
        return;
    }
    const bool onDisk = state_.Options.diskUsage;
    if (e->IsFile() || look_.style.comparing) {
        look_.box = DetailsBox(browser_, look_, onDisk);
        return;
    }
    if (!actions_) {
        look_.box = DetailsBox(browser_, look_, onDisk, nullptr,
                               state_.Files ? "Kinds and ages: the save keeps them for the whole "
                                              "scan only (f shows them)"
                                            : "Kinds and ages: this save kept none");
        return;
    }
    const auto* scan = dynamic_cast<const ScanSource*>(source_.get());
    // The node that holds several top directories has no record, hence no path to walk.
    if (!scan || !scan->Index().HasRecord(e->handle.now)) {
        look_.box = DetailsBox(browser_, look_, onDisk);
        return;
    }
    const std::optional<SubtreeTally> tally =
        TallyOf(scan->Index().Path(e->handle.now), std::string(e->name));
    if (!tally) {
        look_.message = "Kinds and ages not counted: stopped";
        return;
    }
    std::string note;
    if (!tally->errors.empty())
        note = Grouped(tally->errors.size()) +
               (tally->errors.size() == 1 ? " directory" : " directories") +
               " could not be read: their files are left out";
    // Takes the place of the last progress box, which TallyOf leaves up when it succeeds.
    look_.box = DetailsBox(browser_, look_, onDisk, &tally->files, note);
}

// The subtree walked on a thread of its own, its progress in a box; nullopt when q, Esc or
// Ctrl-C stopped it.
std::optional<SubtreeTally> Session::TallyOf(DirList::PathId dir, const std::string& name) {
    // The walking thread uses `scope` and `progress` by reference: they are declared before
    // `walk`, so they are destroyed after it.
    const SubtreeScope scope = SubtreeScopeOf(state_, dir);
    WalkProgress progress;
    Background<SubtreeTally> walk;
    walk.Start([&scope, &progress, threads = threads_](const std::atomic<bool>& stop) {
        return TallySubtree(scope, threads, progress, stop);
    });
    for (;;) {
        // Looked at before painting, so a walk that is already done shows no progress box.
        if (std::optional<SubtreeTally> done = walk.Take()) return done;
        ProgressFigures p;
        // Relaxed loads will do: the three figures are only for show and may be from slightly
        // different moments.
        p.dirs = progress.dirs.load(std::memory_order_relaxed);
        p.files = progress.files.load(std::memory_order_relaxed);
        p.bytes = progress.bytes.load(std::memory_order_relaxed);
        look_.box = TallyProgressBox(name, p, look_.style);
        Paint();
        // The key waited for is the pace of the figures too.
        const KeyPress k = screen_.Read(100);
        // Ctrl-C stops just the walk here, not the session; a signal also ends Run, whose loop
        // tests it again.
        const bool stop = k.key == Key::Interrupt || k.key == Key::Escape ||
                          (k.key == Key::Char && k.ch == 'q') || platform::InterruptSignal() != 0;
        if (stop) {
            walk.Drop();
            // A progress box left open would swallow the next key.
            look_.box.clear();
            return std::nullopt;
        }
    }
}

// Only notes what is asked and shows it. With asked_ set and the box open, Handle passes the next
// key to Answer.
void Session::Ask(Asked what) {
    asked_ = what;
    askedDir_ = source_->PathText(browser_.Selected()->handle);
    const std::string q =
        what == Asked::Clear ? ClearQuestion(askedDir_) : DeleteQuestion(askedDir_);
    look_.box = QuestionBox(q, look_.style.utf8);
}

void Session::Answer(const KeyPress& k) {
    // Reset first, so that no way out leaves the question pending for a later box.
    const Asked what = std::exchange(asked_, Asked::Nothing);
    if (k.key != Key::Char || (k.ch != 'y' && k.ch != 'Y')) {
        look_.message = "Nothing done";
        return;
    }
    // The line may have moved while the box was open (it cannot here, but the directory asked
    // about is the one acted on).
    const std::string& root = state_.ScanRoot;
    if (what == Asked::Trash) {
        Trash();
        return;
    }
    if (what == Asked::Clear) {
        const int code = platform::DeleteFilesIn(root, askedDir_);
        // A Clear that failed part-way changed the directory too.
        Rescan(code ? ErrorCodeText(code) + "; rescanned " : "Cleared and rescanned ");
        return;
    }
    // Nothing was removed on failure, so the records still hold and no rescan follows.
    if (platform::RemoveEmptyDirectory(root, askedDir_) != 0) {
        look_.message = DeleteRefused(askedDir_);
        return;
    }
    Rescan("Deleted ");
}

// A file selected: the directory it lies in.
void Session::Rescan(const std::string& why) {
    const std::optional<Entry> e = browser_.Selected();
    if (!e) return;
    RescanPath(source_->PathText(e->IsFile() ? browser_.Current().handle : e->handle), why);
}

void Session::RescanPath(const std::string& path, const std::string& why) {
    // The directory is looked up by path since node numbers belong to one index, and each rescan
    // builds a new one.
    auto* scan = dynamic_cast<ScanSource*>(source_.get());
    if (!scan) return;
    // An answer on its way is for the records as they were.
    if (files_) files_->Drop();
    const TreeIndex::Node node = scan->Index().Find(path);
    if (node == TreeIndex::kNone || !scan->Index().HasRecord(node)) {
        // The action named in `why` has been done by now; only the records are left as they were.
        look_.message = why + "(not in the scan: rescan its parent)";
        return;
    }
    const DirList::PathId id = scan->Index().Path(node);
    const std::string name(scan->Index().Name(node));
    // The entries point into the list's names, which the rescan may move: only `place` is
    // used until the new source is built.
    const Browser::Place place = browser_.Where();
    look_.message = "Rescanning " + name + " ... (q stops)";
    // The rescan keeps this thread busy, so the message has to be on the screen before it starts.
    Paint();
    state_.StopRequested = false;
    auto last = std::chrono::steady_clock::now();
    const RescanResult r = talvek::Rescan(state_, id, threads_, [&] {
        const auto now = std::chrono::steady_clock::now();
        // Looks at the keyboard at most once in 50 ms, however often the walk calls back. Keys
        // other than the stopping ones are read and lost.
        if (now - last < std::chrono::milliseconds(50)) return;
        last = now;
        const KeyPress k = screen_.Read(0);
        const bool stop = k.key == Key::Interrupt || (k.key == Key::Char && k.ch == 'q');
        if (stop || platform::InterruptSignal() != 0) state_.StopRequested = true;
    });
    // Lowered again, or the request would still stand for whatever looks at it next.
    state_.StopRequested = false;
    if (r.stopped) {
        look_.message = "Rescan stopped: nothing changed";
        return;
    }
    auto fresh = std::make_unique<ScanSource>(state_.Dirs);
    // The browser moves to the new source while the old one is still alive; the assignment after
    // it frees the old one.
    browser_.Reload(*fresh, place);
    source_ = std::move(fresh);
    look_.total = state_.TotalBytes;
    // With `why` "Rescanned ", the name "src" and 1,536 bytes more, this reads "Rescanned src:
    // +1.50 KiB".
    look_.message =
        r.gone ? why + name + ": gone" : why + name + ": " + ChangeText(r.delta, look_.style.si);
}

void Session::ShowBox(const std::string& text) {
    look_.box.clear();
    // Splits at each newline, so "a\n\nb" makes three lines, the middle one empty. The last piece
    // is added even when empty: the box is never left empty, which Handle would take for closed.
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        look_.box.push_back(EscapeName(text.substr(from, nl - from), look_.style.utf8));
    look_.box.push_back(EscapeName(text.substr(from), look_.style.utf8));
}

void Session::AskTrash() {
    askedDir_ = SelectedPath();
    // A directory moved is rescanned itself (it is gone: its parent loses it); a file, the
    // directory it lay in.
    rescanAfter_ =
        browser_.Selected()->IsFile() ? source_->PathText(browser_.Current().handle) : askedDir_;
    look_.message = "Measuring what the move frees ... (q stops)";
    Paint();
    // The measuring walk on a thread of its own, so that q can stop it.
    std::atomic<bool> stop{false};
    // The thread gets its own copy of the path and a reference to `stop`. The future of std::async
    // waits for its thread when destroyed, and goes before `stop` does.
    const std::string item = askedDir_;
    auto measured =
        std::async(std::launch::async, [&stop, item] { return WhatTrashFrees(item, &stop); });
    // The wait sets the pace of the key reads. After a stop the loop still runs until the walk has
    // ended.
    while (measured.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const KeyPress k = screen_.Read(0);
        if (k.key == Key::Interrupt || (k.key == Key::Char && k.ch == 'q') ||
            platform::InterruptSignal() != 0)
            stop = true;
    }
    const TrashFrees frees = measured.get();
    look_.message.clear();
    // The figures of a walk that was stopped may be incomplete, so no question is built on them.
    if (stop) {
        look_.message = "Nothing done";
        return;
    }
    asked_ = Asked::Trash;
    ShowBox(TrashQuestion(askedDir_, frees) + "\n\ny: yes    any other key: no");
}

void Session::Trash() {
    const platform::TrashResult r = platform::MoveToTrash(state_.ScanRoot, askedDir_);
    if (r.error != 0) {
        ShowBox(TrashRefused(askedDir_, r.reason));
        return;
    }
    // Kept before the rescan, so that u can put the item back even if the rescan is stopped.
    moves_.push_back(r.ticket);
    // Equal only for a directory; for a file rescanAfter_ is the start of its path, and cutting it
    // off leaves the name.
    if (rescanAfter_ == askedDir_) {
        RescanPath(askedDir_, "Moved to the trash (u puts it back): ");
        return;
    }
    const std::string name = askedDir_.substr(rescanAfter_.size());
    RescanPath(rescanAfter_, "Moved " + name + " to the trash (u puts it back); rescanned ");
}

void Session::Undo() {
    if (moves_.empty()) {
        look_.message = "Nothing to put back";
        return;
    }
    // A copy, since its path is still needed after pop_back. The ticket stays in moves_ until the
    // restore succeeds, so u can try again.
    const platform::TrashTicket ticket = moves_.back();
    const platform::TrashResult r = platform::RestoreFromTrash(ticket);
    if (r.error != 0) {
        ShowBox(UndoRefused(ticket.path, r.reason));
        return;
    }
    moves_.pop_back();
    // The parent gets it back: a rescan of the directory that holds it.
    std::string parent = ticket.path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    // Keeps the separator, as record paths have it: "/home/a/b/" becomes "/home/a/b", then
    // "/home/a/".
    parent.erase(parent.rfind('/') + 1);
    RescanPath(parent, "Put back from the trash; rescanned ");
}

}  // namespace talvek::tui
