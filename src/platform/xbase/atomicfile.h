#pragma once
// Files replaced in one step: written under a private name beside the file,
// put on the disk, then renamed over it, so a reader sees the old content or
// the new one, never a part, and a crash leaves one of the two.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace pyx::xb {

// Permission bits of the file a replacement puts in place.
struct FileMode {
    mode_t created = 0666;  // a new file: these bits less the umask
    bool exact = false;     // a new file gets `created` as it stands, umask or not
    mode_t kept = 0;        // a file replaced keeps these of its own bits (0: it gets `created`)
};

// Where a replacement stopped.
enum class WriteStage { Done, Create, Fill, Sync, Rename };

struct AtomicWrite {
    int err = 0;  // errno of the failure; 0 when the new file is in place
    WriteStage failedAt = WriteStage::Done;
    explicit operator bool() const { return err == 0; }
};

// Writes the content through fill (descriptor and path of the temporary
// file; false with errno set when a write failed, and an exception passes
// through), syncs the file, renames it over path and syncs the directory.
// On every failure the old file stays as it was and the temporary is gone.
// With keepOpen the descriptor of the file now in place (open for reading and
// writing) is handed there instead of being closed.
AtomicWrite writeAtomically(const std::string& path, const std::function<bool(int fd, const std::string& tmpPath)>& fill,
                            const FileMode& mode = {}, int* keepOpen = nullptr);

// The whole of text as the new content.
AtomicWrite writeAtomically(const std::string& path, std::string_view text, const FileMode& mode = {});

// Moves a file to a name that must not exist yet, never replacing a file that
// stands there (not even one that appears meanwhile). False with errno set
// when it did not move: EEXIST when the name is taken. Where the file system
// cannot rename without replacing, a hard link takes the name (it fails as
// well when the name exists) and the old name goes.
bool renameNoReplace(const std::string& from, const std::string& to);

}  // namespace pyx::xb
