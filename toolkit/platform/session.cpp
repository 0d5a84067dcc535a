// Translations, settings, and size changes that reach the screen before the next one.
#include "toolkit/platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeData>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tk {

namespace {

// 155 size writes of a full fold at this pace take about 0.39 s: slow enough to be seen,
// quick enough not to hold the player up.
constexpr std::chrono::microseconds geometry_pace{2500};
// A longer pause between two writes starts a new run.
constexpr std::chrono::milliseconds run_gap{50};

} // namespace

#if QT_CONFIG(xcb)
// A round trip to the X server: when its answer arrives, every earlier request is done.
void sync_window_system()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
#else
void sync_window_system() {}
#endif

void show_busy_until_idle()
{
    static bool busy = false;
    if (busy || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    busy = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    sync_window_system();
    QTimer::singleShot(0, qGuiApp, [] {
        QGuiApplication::restoreOverrideCursor();
        busy = false;
    });
}

void install_translations()
{
    static QTranslator qt_texts;
    if (qt_texts.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt_texts);
    }
}

void keep_no_settings()
{
    // No folder can be made below a character device, so nothing is ever written there.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        QSettings::setPath(format, QSettings::SystemScope, QStringLiteral("/dev/null"));
    }
    // Every QFileDialog asks the platform theme for a native dialog as it is made, before it can
    // be told not to use one. Qt's GTK 3 theme, which desktops such as GNOME get, then makes a
    // GTK file chooser that is never shown, whose list of places creates the folder for GTK's
    // bookmarks (~/.config/gtk-3.0). The program shows only Qt's own dialogs.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void present_geometry_change(const QWidget& window)
{
    using clock = std::chrono::steady_clock;
    // Writes that follow each other closely form one run, paced from its first write, so
    // that a slow step is made up by the next ones instead of stretching the whole run.
    static clock::time_point run_start;
    static clock::time_point previous;
    static int steps = 0;
    if (!window.isVisible()) {
        return;
    }
    sync_window_system();
    const clock::time_point now = clock::now();
    if (now - previous > run_gap) {
        run_start = now;
        steps = 0;
    }
    ++steps;
    const clock::time_point due = run_start + steps * geometry_pace;
    if (now < due) {
        QThread::usleep(static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::microseconds>(due - now).count()));
    }
    previous = clock::now();
}

std::string droppable_file(const QMimeData* drag)
{
    if (drag == nullptr || QApplication::activeModalWidget() != nullptr || !drag->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = drag->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) {
        return {};
    }
    const QString path = urls.constFirst().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        return {};
    }
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
}

std::string droppable_picture_type(const QMimeData* drag)
{
    if (drag == nullptr || QApplication::activeModalWidget() != nullptr ||
        !droppable_file(drag).empty()) {
        return {};
    }
    std::vector<std::string> offered;
    for (const QString& type : drag->formats()) {
        offered.push_back(type.toStdString());
    }
    return best_picture_type(offered);
}

} // namespace tk
