// The floor for start-up: a bare frameless Qt window, 500 x 505, showing one picture.
//
// It decodes the built-in picture with Qt and draws it stretched over the whole window,
// centred on the screen as the program's window is: what any Qt program that shows a
// picture in a window of that size must spend before its first frame. With --text it also
// writes one line of Chinese text, as a program with a status line must.
#include "assets/assets.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class PictureWindow final : public QWidget {
public:
    PictureWindow(QImage picture, bool with_text)
        : QWidget(nullptr, Qt::FramelessWindowHint), picture_(std::move(picture)),
          with_text_(with_text)
    {
        setFixedSize(500, 505);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), picture_);
        if (with_text_) {
            painter.drawText(14, 75, QStringLiteral("Tavelin带给你童年的回忆！"));
        }
    }

private:
    QImage picture_;
    bool with_text_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto& bytes = assets::built_in_picture;
    const bool with_text = argc > 1 && QByteArray(argv[1]) == "--text";
    PictureWindow window(QImage::fromData(bytes.data(), static_cast<int>(bytes.size())), with_text);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    window.show();
    return QApplication::exec();
}
