// Modal message boxes and the open-file dialog.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/seam.h"
#include "toolkit/toolkit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace tk {

namespace {

// A pattern that matches whatever the case of the name: "*.jpg" as "*.[jJ][pP][gG]", so that
// a camera's IMG_0001.JPG is listed too.
QString any_case(const QString& pattern)
{
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            result += u'[' + QString(c.toLower()) + c.toUpper() + u']';
        } else {
            result += c;
        }
    }
    return result;
}

// "description|pattern;pattern|description|pattern" as Qt name filters, one per
// description: "description (pattern pattern)".
QStringList qt_name_filters(const std::string& filter)
{
    const QStringList parts = QString::fromUtf8(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            patterns.push_back(any_case(pattern.trimmed()));
        }
        filters.push_back(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

// Return in the name box on the full path of an existing file opens that file. Qt's own
// completer lists the shown folder's files as the path is typed, and when the path lies in
// that folder it takes the Return itself and empties the name box.
//
// As a name is typed, the dialog selects in its lists each file and folder that the text so far
// names ("/", "/tmp", a folder "g" on the way to "g.bmp"), and drops them again only while the
// name box has the focus: keys that reach the box before the dialog is the active window leave
// them selected. Qt's accept takes selected rows before the typed name and opens a folder among
// them. So a Return on a typed name clears whatever the lists hold that the user did not choose
// there.
class FullPathReturn final : public QObject {
public:
    FullPathReturn(QFileDialog& box, QLineEdit& name)
        : QObject(&box), box_(box), name_(name),
          popup_(name.completer() != nullptr ? name.completer()->popup() : nullptr)
    {
        QObject::connect(&name, &QLineEdit::textEdited, this,
                         [this](const QString& text) { typed_ = text; });
        // Once the user works in the lists (a click, a key, a folder entered), what the box shows
        // is their choice there, not the path they typed.
        QObject::connect(&box, &QFileDialog::directoryEntered, this, [this] { typed_.clear(); });
        for (auto* view : box.findChildren<QAbstractItemView*>()) {
            if (view != popup_) {
                view->installEventFilter(this);
                view->viewport()->installEventFilter(this);
            }
        }
        name.installEventFilter(this);
        if (popup_ != nullptr) {
            popup_->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool in_box = watched == &name_ || (popup_ != nullptr && watched == popup_);
        if (!in_box) {
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
                typed_.clear();
            }
            return QObject::eventFilter(watched, event);
        }
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        // Only a Return asks the file system about the typed name, not every key typed.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return QObject::eventFilter(watched, event);
        }
        QFileInfo typed(name_.text().trimmed());
        // Once the dialog has read the typed file's folder, it selects the file in its list and
        // shows its bare name in place of the path typed; the path typed is still what is meant.
        if (const QFileInfo edited(typed_.trimmed());
            !typed.isAbsolute() && edited.isAbsolute() && edited.fileName() == typed.filePath()) {
            typed = edited;
        }
        const bool full_path = typed.isAbsolute() && typed.isFile();
        // Rows selected in the lists would win over the typed name, and a folder among them
        // would be opened instead.
        if (full_path || !typed_.trimmed().isEmpty()) {
            for (auto* view : box_.findChildren<QAbstractItemView*>()) {
                if (view != popup_ && view->selectionModel() != nullptr) {
                    view->selectionModel()->clearSelection();
                }
            }
        }
        if (!full_path) {
            return QObject::eventFilter(watched, event);
        }
        if (popup_ != nullptr) {
            popup_->hide();
        }
        name_.setText(typed.absoluteFilePath());
        static_cast<QDialog&>(box_).accept();
        return true;
    }

private:
    QFileDialog& box_;
    QLineEdit& name_;
    QAbstractItemView* popup_; // the name box's list of completions, owned by its completer
    QString typed_; // the name box's text as the user last typed it, not as the dialog set it
};

// Names each existing file that becomes the dialog's current one to `current`, but for the one
// the dialog opened on, which the player has not chosen anew.
void report_current_files(QFileDialog& box, QLineEdit* name, const std::string& opened_on,
                          const std::function<void(const std::string&)>& current)
{
    const std::string opened =
        opened_on.empty()
            ? std::string()
            : QFile::encodeName(QFileInfo(QFile::decodeName(opened_on.c_str())).absoluteFilePath())
                  .toStdString();
    auto report = [current, opened](const QString& path) {
        const QFileInfo file(path);
        if (!file.isAbsolute() || !file.isFile()) {
            return;
        }
        std::string full = QFile::encodeName(file.absoluteFilePath()).toStdString();
        if (full != opened) {
            current(full);
        }
    };
    QObject::connect(&box, &QFileDialog::currentChanged, &box, report);
    if (name != nullptr) {
        QObject::connect(name, &QLineEdit::textChanged, &box, [&box, report](const QString& text) {
            const QString typed = text.trimmed();
            if (!typed.isEmpty()) {
                report(QFileInfo(typed).isAbsolute() ? typed
                                                     : box.directory().absoluteFilePath(typed));
            }
        });
    }
}

} // namespace

void show_message(QWidget* parent, std::string_view text, int flags, std::string_view title)
{
    const QMessageBox::Icon icon = flags == message_warning       ? QMessageBox::Warning
                                   : flags == message_information ? QMessageBox::Information
                                                                  : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    if (test_hooks().message_box) {
        QTimer::singleShot(0, &box, [&box] { test_hooks().message_box(box); });
    }
    box.exec();
}

bool ask_for_file(QWidget* parent, FileDialogState& state,
                  const std::function<void(const std::string&)>& current)
{
    // Qt's own widget dialog, so that the program's look reaches it.
    QFileDialog box(parent, QString::fromUtf8(state.title),
                    QString::fromUtf8(state.initial_directory));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setOption(QFileDialog::ReadOnly);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    // The first entry stays the one chosen.
    box.setNameFilters(qt_name_filters(state.filter));
    if (!state.file_name.empty()) {
        box.selectFile(QFile::decodeName(state.file_name.c_str()));
    }
    auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr) {
        new FullPathReturn(box, *name);
    }
    if (current) {
        report_current_files(box, name, state.file_name, current);
    }
    if (test_hooks().file_dialog) {
        QTimer::singleShot(0, &box, [&box] { test_hooks().file_dialog(box); });
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        return false;
    }
    state.file_name = QFile::encodeName(box.selectedFiles().constFirst()).toStdString();
    return true;
}

} // namespace tk
