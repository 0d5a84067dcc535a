// The player choosing a picture file: rows chosen in the file dialog, files dragged over the
// window and dropped or taken away.
#include "toolkit/platform/seam.h"
#include "toolkit/testing/testing.h"
#include "toolkit/window/window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace tk::testing {

namespace {

void carry(QMimeData& carried, const std::vector<std::string>& items)
{
    QList<QUrl> urls;
    for (const std::string& item : items) {
        const QString text = QString::fromStdString(item);
        urls.push_back(text.startsWith(QStringLiteral("url:")) ? QUrl(text.mid(4))
                                                               : QUrl::fromLocalFile(text));
    }
    carried.setUrls(urls);
}

// The drag entering the middle of the window: true when the window would take it.
bool enter_window(QWidget& window, QMimeData& carried)
{
    const QPoint middle(window.width() / 2, window.height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(&window, &enter);
    return enter.isAccepted();
}

} // namespace

void wait_with_events(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void drag_over_window(const std::vector<std::string>& items, std::chrono::milliseconds held)
{
    QWidget* window = main_window();
    if (window == nullptr) {
        return;
    }
    QMimeData carried;
    carry(carried, items);
    enter_window(*window, carried);
    wait_with_events(held);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    process_events();
}

bool drop_on_window(const std::vector<std::string>& items, std::chrono::milliseconds held)
{
    QWidget* window = main_window();
    if (window == nullptr) {
        return false;
    }
    QMimeData carried;
    carry(carried, items);
    if (!enter_window(*window, carried)) {
        return false;
    }
    wait_with_events(held);
    const QPoint middle(window->width() / 2, window->height() / 2);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(window, &drop);
    process_events();
    return drop.isAccepted();
}

namespace {

// Makes the file the dialog's current one as a click on its row does, once its folder is
// listed.
void choose_row(QFileDialog& box, const std::string& file)
{
    const QString path = QFile::decodeName(file.c_str());
    box.setDirectory(QFileInfo(path).absolutePath());
    auto* model = box.findChild<QFileSystemModel*>();
    auto* list = box.findChild<QListView*>(QStringLiteral("listView"));
    if (model == nullptr || list == nullptr) {
        return;
    }
    // The model lists the folder in the background, and once it has, the dialog selects the
    // file it opened on again: the row is chosen after that, as a player's click comes.
    const QString folder = QFileInfo(path).absolutePath();
    for (int i = 0; i < 300 && model->rowCount(model->index(folder)) == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    wait_with_events(std::chrono::milliseconds{50});
    list->selectionModel()->setCurrentIndex(
        model->index(path), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

} // namespace

void pick_in_file_dialogs(std::function<DialogPicks()> picks)
{
    if (!picks) {
        test_hooks().file_dialog = nullptr;
        return;
    }
    test_hooks().file_dialog = [picks = std::move(picks)](QFileDialog& box) {
        const DialogPicks way = picks();
        for (const std::string& file : way.files) {
            choose_row(box, file);
            wait_with_events(way.pause);
        }
        if (way.before_open) {
            way.before_open();
        }
        if (way.open) {
            // As the Open button does: the selected row's file.
            static_cast<QDialog&>(box).accept();
        }
        // Open refuses when no listed file is chosen: the dialog is cancelled then, for the
        // test to see, rather than left open.
        if (box.isVisible()) {
            box.reject();
        }
    };
}

std::uint64_t decodes_taken_ahead()
{
    return tk::decodes_taken_ahead();
}

bool pointer_shows_busy()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace tk::testing
