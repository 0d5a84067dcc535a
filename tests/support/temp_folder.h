// A fresh folder under the system's temporary folder, removed with its contents.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

// Owns one directory from construction to destruction; copying is deleted so that only one object
// ever removes it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing six X characters in place, so the name must be a writable
        // buffer ending in them; name.data() gives such a buffer.
        std::string name =
            (std::filesystem::temp_directory_path() / "tavelin-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            // mkdtemp leaves the reason for its failure in errno, which becomes the exception's
            // error code.
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        path_ = name;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Everything under the folder goes with it, including every file written through write().
    ~TempFolder() { std::filesystem::remove_all(path_); }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const
    {
        return path_ / name;
    }

    // Replaces any file of that name. The stream is a temporary, so it is flushed and closed
    // before the path is returned, and the caller can read the whole file at once.
    std::filesystem::path write(std::string_view name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};
