// A stand-in for a file manager in the end-to-end tests: a small window that, when pressed,
// starts a drag carrying what its command line names, as another X client would.
//
// Usage: tavelin_drag_source ITEM...   where ITEM is a path (a local file's URL), a URL
// written out with "url:", "text:" followed by plain text, or "data:TYPE:PATH" for the bytes
// of a file offered as data of a MIME type. The window is titled
// "drag source"; once the drag is over it prints "dropped" or "refused", and ends soon
// after.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int answer_time_ms = 1500;

class DragSource final : public QWidget {
public:
    explicit DragSource(QStringList items) : items_(std::move(items))
    {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* carried = new QMimeData;
        QList<QUrl> urls;
        for (const QString& item : items_) {
            if (item.startsWith(QStringLiteral("text:"))) {
                carried->setText(item.mid(5));
            } else if (item.startsWith(QStringLiteral("data:"))) {
                const qsizetype colon = item.indexOf(QLatin1Char(':'), 5);
                QFile file(item.mid(colon + 1));
                file.open(QIODevice::ReadOnly);
                carried->setData(item.mid(5, colon - 5), file.readAll());
            } else if (item.startsWith(QStringLiteral("url:"))) {
                urls.push_back(QUrl(item.mid(4)));
            } else {
                urls.push_back(QUrl::fromLocalFile(item));
            }
        }
        if (!urls.isEmpty()) {
            carried->setUrls(urls);
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(carried);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
        // The drop's target may still be asking for the data: stay a moment to answer it.
        QTimer::singleShot(answer_time_ms, qApp, &QApplication::quit);
    }

private:
    QStringList items_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList items = QApplication::arguments();
    items.removeFirst();
    DragSource source(items);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
