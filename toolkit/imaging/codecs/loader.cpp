// Loads the photo codecs' module on first use.
#include "toolkit/imaging/codecs/codecs.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tk {

namespace {

constexpr const char* module_name = TAVELIN_PHOTO_CODECS_NAME;

CodecPicture no_still(std::span<const std::uint8_t>, const DecodeRequest&)
{
    return {};
}
QImage no_picture(std::span<const std::uint8_t>, const DecodeRequest&)
{
    return {};
}
int no_frames(std::span<const std::uint8_t>)
{
    return 0;
}
std::unique_ptr<FramePlayer> no_player(std::span<const std::uint8_t>, const DecodeRequest&)
{
    return nullptr;
}
constexpr PhotoCodecs none_loaded{photo_codecs_abi, no_still,  no_picture,
                                  no_frames,        no_player, no_still};

// The folders where the program itself looks for its libraries, as the loader lists them:
// LD_LIBRARY_PATH, the program's run path (which a program in its build folder has and an
// installed one has not) and the system's. Asked of the loader rather than left to a search by
// name, since a sanitizer's dlopen searches for its own caller. Only absolute folders count: an
// empty entry in a search path stands for the current folder, whatever that is at the time.
std::vector<std::string> program_library_folders()
{
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return {};
    }
    std::vector<Dl_serinfo> buffer(size.dls_size / sizeof(Dl_serinfo) + 1);
    Dl_serinfo* info = buffer.data();
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFO, info) != 0) {
        return {};
    }
    std::vector<std::string> folders;
    for (unsigned int i = 0; i < info->dls_cnt; ++i) {
        const char* folder = info->dls_serpath[i].dls_name;
        if (folder != nullptr && folder[0] == '/') {
            folders.emplace_back(folder);
        }
    }
    return folders;
}

const PhotoCodecs& load()
{
    std::vector<std::string> files;
    for (const std::string& folder : program_library_folders()) {
        files.push_back(folder + '/' + module_name);
    }
    files.emplace_back(TAVELIN_PHOTO_CODECS_INSTALLED);
    // The first failure of a module that is there says more than the absence of the rest.
    std::string why = "not found";
    bool found = false;
    for (const std::string& file : files) {
        std::string error;
        if (const PhotoCodecs* codecs = load_photo_codecs(file, error)) {
            return *codecs;
        }
        if (!found && access(file.c_str(), F_OK) == 0) {
            why = error;
            found = true;
        }
    }
    qWarning("HEIF, AVIF and JPEG XL pictures cannot be shown: %s: %s", module_name, why.c_str());
    return none_loaded;
}

} // namespace

const PhotoCodecs* load_photo_codecs(const std::string& file, std::string& why)
{
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        why = error != nullptr ? error : "cannot be loaded";
        return nullptr;
    }
    // POSIX gives a function's address as a data pointer; the conversion is POSIX's own.
    const auto entry =
        reinterpret_cast<const PhotoCodecs* (*)()>(dlsym(module, "tavelin_photo_codecs"));
    const PhotoCodecs* codecs = entry != nullptr ? entry() : nullptr;
    if (codecs != nullptr && codecs->abi == photo_codecs_abi && codecs->decode_heif != nullptr &&
        codecs->decode_avif != nullptr && codecs->avif_frame_count != nullptr &&
        codecs->play_avif != nullptr && codecs->decode_jxl != nullptr) {
        // The module stays loaded: closing it would pull the code from under its frame players.
        return codecs;
    }
    why = entry == nullptr                  ? "no tavelin_photo_codecs in it"
          : codecs == nullptr               ? "it hands out no decoders"
          : codecs->abi != photo_codecs_abi ? "it is built for another program"
                                            : "it lacks a decoder";
    dlclose(module);
    return nullptr;
}

const PhotoCodecs& photo_codecs()
{
    static const PhotoCodecs& codecs = load();
    return codecs;
}

} // namespace tk
