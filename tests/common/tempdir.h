/*
** tempdir.h - a temporary directory of the tests, removed with everything in
** it (read-only entries too) when it goes.
*/
#ifndef TRAX_TESTS_TEMPDIR_H
#define TRAX_TESTS_TEMPDIR_H

#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testdir {

class TempDir {
public:
    /* A new directory trax-PREFIX-XXXXXX in TMPDIR (or /tmp), by its real
    ** path. */
    explicit TempDir(const char* prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("trax-" + std::string(prefix) + "-XXXXXX")).string();
        std::string buf = pattern;
        if (mkdtemp(buf.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        char real[PATH_MAX];
        path_ = realpath(buf.c_str(), real) != nullptr ? real : buf;
    }
    ~TempDir()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

} // namespace testdir

#endif
