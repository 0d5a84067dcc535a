// The corpus gate: every file of the public picture corpus through the real picture intake.
//
// Each file is read and handed to take_picture in the main window as the program loads it;
// then its twelve tile pictures are decoded. None may crash (this also runs under ASan and
// UBSan), and reading and dealing it may neither take more than two seconds of processor time
// (the work it costs, whatever else the machine is doing; ten seconds on the clock catch a wait)
// nor raise the
// peak memory by more than 1 GiB. Every valid picture of a format we decode is dealt at the
// size the corpus records for it; every file of another format is refused.
#include "tests/hostile/corpus_catalogue.h"
#include "tests/hostile/process_memory.h"
#include "tests/ui/window_fixture.h"

#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hostile::Size;
using hostile::Verdict;
using tk::Property;

// Of processor time, all threads of the process: the program's limit, held by the optimised
// build. The sanitized Debug build runs our own code several times slower (a phone's grid HEIC
// took 1.4 s there alone, 2.15 s beside other tests) and holds the other limits.
constexpr double max_seconds = TAVELIN_SANITIZED != 0 ? 4.0 : 2.0;
constexpr double max_wall_seconds = 10.0; // on the clock
constexpr std::int64_t max_peak_rise = std::int64_t{1} << 30;
constexpr std::int64_t mebibyte = std::int64_t{1} << 20;

std::vector<fs::path> corpus_files(const fs::path& corpus)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Size board_picture_size()
{
    return {tk::get_int(ids::画板1, Property::width), tk::get_int(ids::画板1, Property::height)};
}

// What reading and dealing one file cost, and the size it was dealt at (0 x 0: refused).
struct Dealing {
    double seconds = 0; // processor time
    double wall_seconds = 0;
    std::int64_t peak_rise = 0;
    Size board;
};

// The processor time of the whole process: libheif and libde265 decode in threads of their own.
double processor_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Dealing deal(const fs::path& file)
{
    const std::int64_t resident_before = hostile::resident_bytes();
    hostile::reset_peak();
    const auto start = std::chrono::steady_clock::now();
    const double processor_start = processor_seconds();
    picture::take_picture(tk::read_file(file.string()));
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return {processor_seconds() - processor_start, taken.count(),
            hostile::peak_resident_bytes() - resident_before, board_picture_size()};
}

// Refused, the canvas is 0 x 0 and each tile gets the 1 x 1 that the piece canvas keeps;
// dealt, each tile gets one twelfth, at least 1 x 1 likewise, and the reference picture
// shows the picture.
void expect_dealt_as(Size board)
{
    const Size piece{std::max(1, board.width / 3), std::max(1, board.height / 4)};
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(testing::Message() << "tile " << k);
        const tk::testing::Pixels tile =
            tk::testing::decode(tk::get_property(game::tile(k), Property::picture).picture());
        EXPECT_EQ((Size{tile.width, tile.height}), piece);
    }
    const bool dealt = board.width > 0 && board.height > 0;
    EXPECT_EQ(tk::get_property(ids::参考图片图片框, Property::picture).picture().empty(), !dealt);
}

struct Worst {
    double seconds = 0;
    std::string slowest;
    std::int64_t peak_rise = 0;
    std::string hungriest;
};

struct Tally {
    int files = 0;
    int dealt = 0;
    int refused = 0;
    int listed_undealt = 0;
};

class CorpusGate : public MainWindowTest {};

TEST_F(CorpusGate, EveryFileIsDealtOrRefusedWithinTimeAndMemory)
{
    const fs::path corpus = TAVELIN_CORPUS_DIR;
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no picture corpus at " << corpus;
    }
    const std::map<std::string, Size> measured = hostile::measured_sizes(corpus);
    ASSERT_FALSE(measured.empty()) << "the corpus's result tables give no sizes";
    const bool peak_resettable = hostile::reset_peak();

    Tally tally;
    Worst worst;
    for (const fs::path& file : corpus_files(corpus)) {
        const std::string name = fs::relative(file, corpus).string();
        SCOPED_TRACE(name);
        const hostile::Entry entry = hostile::classify(name);

        const Dealing dealing = deal(file);
        const Size board = dealing.board;
        EXPECT_LE(dealing.seconds, max_seconds) << "processor time, dealt at " << board;
        EXPECT_LE(dealing.wall_seconds, max_wall_seconds) << "dealt at " << board;
        if (peak_resettable) {
            EXPECT_LE(dealing.peak_rise, max_peak_rise) << "dealt at " << board;
        }
        if (dealing.seconds > worst.seconds) {
            worst.seconds = dealing.seconds;
            worst.slowest = name;
        }
        if (dealing.peak_rise > worst.peak_rise) {
            worst.peak_rise = dealing.peak_rise;
            worst.hungriest = name;
        }
        expect_dealt_as(board);

        const bool dealt = board.width > 0 && board.height > 0;
        ++tally.files;
        ++(dealt ? tally.dealt : tally.refused);
        switch (entry.verdict) {
        case Verdict::deal:
            EXPECT_TRUE(dealt) << "a valid picture was refused";
            if (const auto size = measured.find(name); size != measured.end()) {
                EXPECT_EQ(board, size->second) << "dealt at another size than recorded";
            }
            break;
        case Verdict::refuse:
            EXPECT_FALSE(dealt) << "a file of a format we do not decode was dealt";
            break;
        case Verdict::cannot_deal:
            // Listed with its reason in docs/hostile-pictures.md; a decoder that learns
            // the variant makes the entry stale, which the summary tells.
            tally.listed_undealt += dealt ? 0 : 1;
            if (dealt) {
                std::printf("corpus: %s is now dealt; take it off the list (%.*s)\n", name.c_str(),
                            static_cast<int>(entry.reason.size()), entry.reason.data());
            }
            break;
        case Verdict::either:
            break;
        }
    }

    std::printf("corpus: %d files, %d dealt, %d refused (%d of them valid but listed as not "
                "dealt), slowest %.2f s of processor time (%s), peak +%lld MiB (%s)%s\n",
                tally.files, tally.dealt, tally.refused, tally.listed_undealt, worst.seconds,
                worst.slowest.c_str(), static_cast<long long>(worst.peak_rise / mebibyte),
                worst.hungriest.c_str(),
                peak_resettable ? "" : " [peak not resettable here: memory not checked]");
}

} // namespace
