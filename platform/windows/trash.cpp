// Move to Trash on Windows: the Recycle Bin, through the shell's file operation.
//
// The shell takes a path, not a handle. So every directory from the scan root down to the item's
// own directory is opened first, below the root's handle without following a reparse point
// (below_root.h), and held open without FILE_SHARE_DELETE while the shell works: none of them can
// be renamed or swapped for a junction meanwhile, so the path the shell resolves is the one that
// was checked. The item itself is moved by the shell as what it is (a link as a link).
//
// The shell deletes for good what it cannot recycle (a volume without a Recycle Bin, an item too
// large for it) unless told otherwise: a progress sink refuses every deletion that would not go
// to the Recycle Bin, so the item then stays where it is.
//
// Where the shell's file operation cannot recycle (Wine 8 answers E_NOTIMPL to its flags), the
// move is refused: SHFileOperationW with FOF_ALLOWUNDO is no fallback, since it keeps undo
// information only "if possible" and otherwise deletes for good (silently without UI;
// FOF_WANTNUKEWARNING only asks the user), and it has no sink through which that deletion could
// be refused.
//
// Putting an item back from the Recycle Bin is not done here: the shell offers no call for it
// short of driving the Recycle Bin folder's context menu, so RestoreFromTrash refuses and says
// where the item is. Extents are never shared as far as this side can tell.

#include "platform/trash.h"
#include "platform/stat_walk.h"
#include "platform/windows/below_root.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <vector>

namespace talvek::platform {

namespace {

using windows::Handle;
using windows::OpenRelative;
using windows::OpenResult;

constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

TrashResult Refused(int error, std::string reason) {
    TrashResult r;
    r.error = error;
    r.reason = std::move(reason);
    return r;
}

std::string Because(const char* what, int error) {
    return std::string(what) + " (error " + std::to_string(error) + ")";
}

DWORD AttributesOf(HANDLE h) {
    FILE_BASIC_INFO basic{};
    return GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
               ? basic.FileAttributes
               : INVALID_FILE_ATTRIBUTES;
}

// Aborts any deletion the shell would not send to the Recycle Bin.
class RecycleOnly : public IFileOperationProgressSink {
  public:
    bool refused() const { return refused_; }
    // IUnknown: lives on the caller's stack for one operation.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
            *out = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
        if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0) return S_OK;
        refused_ = true;
        return E_ABORT;
    }
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT,
                                             IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
        return E_ABORT;  // nothing is ever copied
    }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

  private:
    bool refused_ = false;
};

// COM on this thread for one request.
class ComScope {
  public:
    ComScope()
        : ok_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool ok_;
};

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

int HresultCode(HRESULT hr) {
    return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<int>(hr);
}

// An HRESULT as the user may look it up.
std::string HresultText(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The shell's part: `path` to the Recycle Bin, or a refusal naming the step that failed.
TrashResult Recycle(const std::wstring& path) {
    const ComScope com;
    Released<IFileOperation> op;
    const char* step = "creating the file operation";
    HRESULT hr = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&op.p));
    Released<IShellItem> item;
    RecycleOnly sink;
    DWORD cookie = 0;
    BOOL aborted = FALSE;
    if (SUCCEEDED(hr)) {
        step = "setting its flags";
        hr = op.p->SetOperationFlags(FOF_ALLOWUNDO | FOF_NO_UI | FOFX_RECYCLEONDELETE |
                                     FOFX_EARLYFAILURE);
    }
    if (SUCCEEDED(hr)) {
        step = "naming the item";
        hr = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item.p));
    }
    if (SUCCEEDED(hr)) {
        step = "watching the deletion";
        hr = op.p->Advise(&sink, &cookie);
    }
    if (SUCCEEDED(hr)) {
        step = "asking for the deletion";
        hr = op.p->DeleteItem(item.p, nullptr);
    }
    if (SUCCEEDED(hr)) {
        step = "recycling";
        hr = op.p->PerformOperations();
    }
    if (SUCCEEDED(hr)) op.p->GetAnyOperationsAborted(&aborted);
    if (cookie != 0) op.p->Unadvise(cookie);
    if (sink.refused())
        return Refused(ERROR_NOT_SUPPORTED,
                       "its volume has no Recycle Bin that takes it, and it "
                       "is not deleted for good instead");
    // A shell without this interface's recycling (Wine's says E_NOTIMPL to the flags) gets no
    // fallback: SHFileOperationW recycles only "if possible" and otherwise deletes for good, with
    // no sink through which that could be refused.
    const char* why = hr == E_NOTIMPL ? "; this shell cannot recycle through its file operation, "
                                        "and no older call that might delete for good is used"
                                      : "";
    if (FAILED(hr))
        return Refused(HresultCode(hr), std::string("the shell did not move it to the Recycle "
                                                    "Bin: ") +
                                            step + " failed (" + HresultText(hr) + ")" + why);
    if (aborted) return Refused(ERROR_CANCELLED, "the shell stopped before it was recycled");
    return {};
}

}  // namespace

TrashResult MoveToTrash(const std::string& root, const std::string& path) {
    const auto names = windows::NamesBelowRoot(root, path);
    if (!names) return Refused(ERROR_BAD_PATHNAME, "it does not lie below the scan root");
    if (names->empty())
        return Refused(ERROR_INVALID_PARAMETER, "the scan root itself is not moved to the trash");
    // The directories on the way, held so that none is renamed until the shell is done.
    std::vector<Handle> held;
    const HANDLE r =
        CreateFileW(windows::ExtendedPath(windows::ToWide(root)).c_str(), FILE_READ_ATTRIBUTES,
                    kShareNoDelete, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (r == INVALID_HANDLE_VALUE)
        return Refused(static_cast<int>(GetLastError()),
                       Because("the scan root cannot be opened", static_cast<int>(GetLastError())));
    held.emplace_back(r);
    for (size_t i = 0; i + 1 < names->size(); ++i) {
        OpenResult next = OpenRelative(held.back().get(), (*names)[i], FILE_READ_ATTRIBUTES,
                                       FILE_DIRECTORY_FILE, nullptr, kShareNoDelete);
        if (next.error == 0 && windows::DirectoryVerdict(AttributesOf(next.handle.get())) != 0)
            next.error = ERROR_DIRECTORY;
        if (next.error == ERROR_DIRECTORY)
            return Refused(next.error,
                           "a directory on its way from the scan root is no longer "
                           "one (a link is not followed)");
        if (next.error != 0)
            return Refused(next.error, Because("its directory cannot be reached", next.error));
        held.push_back(std::move(next.handle));
    }
    const OpenResult item = OpenRelative(held.back().get(), names->back(), FILE_READ_ATTRIBUTES, 0);
    if (item.error != 0) return Refused(item.error, Because("it cannot be looked at", item.error));
    const bool wantDir = !path.empty() && (path.back() == '\\' || path.back() == '/');
    if (wantDir && windows::DirectoryVerdict(AttributesOf(item.handle.get())) != 0)
        return Refused(ERROR_DIRECTORY, "it is no longer a directory (a link is not followed)");
    std::wstring full = windows::FullPath(windows::ToWide(path));
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    TrashResult done = Recycle(full);
    if (done.error != 0) return done;
    done.ticket = {root, path, "Recycle Bin", windows::ToUtf8(names->back()), 0, 0, wantDir};
    return done;
}

TrashResult RestoreFromTrash(const TrashTicket& ticket) {
    return Refused(ERROR_NOT_SUPPORTED,
                   "on Windows it is put back from the Recycle Bin (" + ticket.name + ")");
}

// The walk that measures an item is a POSIX one so far: its file items are too.
int StatItself(const std::string&, StatEntry&) { return ERROR_CALL_NOT_IMPLEMENTED; }

bool MayShareExtents(const std::string&) { return false; }

int64_t SharedExtentBytes(const std::string&) { return 0; }

// The walk over every entry with what the file system says about it is a POSIX one so far.
int StatWalk(const std::string&, StatVisitor&, const StatWalkOptions&, const std::atomic<bool>*) {
    return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace talvek::platform
