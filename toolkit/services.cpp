// Dialogs, message boxes, the clock, random numbers and files.
#include "toolkit/test_hooks.h"
#include "toolkit/widget_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace tk {

namespace {

// Upper bound for read_file: a regular file larger than 256 MiB (268435456 bytes) comes back empty
// rather than read in part.
constexpr std::int64_t max_file_size = 256LL * 1024 * 1024;

// One engine shared by seed_random and random_int. It starts from the fixed seed 1, so draws made
// before any seed_random call repeat from run to run.
std::mt19937& generator()
{
    static std::mt19937 engine(1);
    return engine;
}

// "description|pattern;pattern" as a Qt name filter "description (pattern pattern)".
QString qt_name_filter(const std::string& filter)
{
    // Splits at the first bar only, and every semicolon after it becomes a space:
    // "Pictures|*.bmp;*.png" becomes "Pictures (*.bmp *.png)". Text without a bar is returned
    // unchanged.
    QString text = QString::fromUtf8(filter);
    const auto bar = text.indexOf(u'|');
    if (bar < 0) {
        return text;
    }
    QString patterns = text.mid(bar + 1);
    patterns.replace(u';', u' ');
    return text.left(bar) + QStringLiteral(" (") + patterns + u')';
}

} // namespace

// Built on first use and shared by every setter and caller; callers skip a hook that is empty.
TestHooks& test_hooks()
{
    static TestHooks hooks;
    return hooks;
}

void message_box(std::string_view text, int flags, std::string_view title)
{
    // Flags are compared whole, so only exactly message_warning or message_information picks an
    // icon; any other value, combined ones included, shows none.
    const QMessageBox::Icon icon = flags == message_warning       ? QMessageBox::Warning
                                   : flags == message_information ? QMessageBox::Information
                                                                  : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, main_window());
    box.setWindowModality(Qt::ApplicationModal);
    if (test_hooks().message_box) {
        // Queued with the box as context, so the hook runs once exec() has started its loop and
        // the box is up, and is dropped if the box is gone first.
        QTimer::singleShot(0, &box, [&box] { test_hooks().message_box(box); });
    }
    box.exec();
}

bool open_file_dialog(ControlRef dialog)
{
    FileDialogState* state = file_dialog_state(dialog);
    if (!state) {
        return false;
    }
    // Qt's own widget dialog, so that the program's look reaches it.
    QFileDialog box(main_window(), QString::fromUtf8(state->title),
                    QString::fromUtf8(state->initial_directory));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setOption(QFileDialog::ReadOnly);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setNameFilter(qt_name_filter(state->filter));
    // A remembered name preselects that file; decodeName turns the stored 8-bit path back into a
    // QString.
    if (!state->file_name.empty()) {
        box.selectFile(QFile::decodeName(state->file_name.c_str()));
    }
    if (test_hooks().file_dialog) {
        QTimer::singleShot(0, &box, [&box] { test_hooks().file_dialog(box); });
    }
    // Cancel leaves state->file_name as it was. On Open only the first selected file is kept,
    // encoded back into the file system's byte form.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        return false;
    }
    state->file_name = QFile::encodeName(box.selectedFiles().constFirst()).toStdString();
    return true;
}

TimeStamp current_time()
{
    // steady_clock's epoch is unspecified, so these whole seconds mean something only as
    // differences, which seconds_between takes.
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::seconds>(since_boot).count()};
}

std::int64_t seconds_between(TimeStamp later, TimeStamp earlier)
{
    // The difference plus a sliver of a second, truncated toward zero: a negative whole
    // difference ends one second nearer zero.
    const std::int64_t difference = later.seconds - earlier.seconds;
    // later 3 and earlier 5 give -2, which returns -1; later 5 and earlier 3 return 2 unchanged.
    return difference < 0 ? difference + 1 : difference;
}

void seed_random()
{
    static std::uint32_t calls = 0;
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The call count spreads seeds taken in the same millisecond: at 1000 ms the first call seeds
    // 1000+7919 = 8919 and a second one 1000+15838 = 16838. The sum wraps modulo 2^32.
    generator().seed(static_cast<std::uint32_t>(ticks.count()) + 7919u * ++calls);
    if (test_hooks().random_seeded) {
        test_hooks().random_seeded();
    }
}

int random_int(int low, int high)
{
    // Both ends can be drawn, and low must not exceed high. The hook hears of the draw only after
    // it is made, so watching does not change it.
    const int drawn = std::uniform_int_distribution<int>(low, high)(generator());
    if (test_hooks().random_drawn) {
        test_hooks().random_drawn(low, high, drawn);
    }
    return drawn;
}

std::string run_directory()
{
    std::string folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    // Keeps a lone "/" as the root: "/opt/game/" becomes "/opt/game", and "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

PictureBytes read_file(std::string_view name)
{
    const std::string path(name);
    // Non-blocking, so that a FIFO or a device never holds the window; only a
    // regular file of bounded size is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    PictureBytes result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= max_file_size) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            // Zero at end of file, or an error, ends the loop. If the file shrank after fstat,
            // resize keeps only the bytes actually read.
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        result = PictureBytes(std::move(bytes));
    }
    ::close(fd);
    return result;
}

} // namespace tk
