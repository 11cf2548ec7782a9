#include "Bundle.h"
#include "QuilletDesktopApp.h"
#include "SymbolImageProvider.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

// Its own process: symbols read once stay in the process's image cache, and a later window
// finds them there at once.
class TestFirstFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The symbols are read on Qt's image thread while the window is built; from a cold disk
    // they are not in place by then, and the window waits for them rather than drawing its
    // first frame without them.
    void hasItsSymbolsWhenReadingThemIsSlow()
    {
        // The first symbol file takes 150 ms to open, the rest no time.
        struct SlowSymbols : SymbolImageProvider {
            std::atomic<bool> first = true;
            QImage requestImage(const QString &id, QSize *size, const QSize &requested) override
            {
                if (first.exchange(false))
                    QThread::msleep(150);
                return SymbolImageProvider::requestImage(id, size, requested);
            }
        };
        QuilletDesktopApp::LoadingEngine loading = QuilletDesktopApp::startLoading();
        loading.engine->addImageProvider(SymbolImageProvider::providerId, new SlowSymbols);
        QuilletDesktopApp app(Bundle(QStringLiteral(QUILLET_BUNDLE_DIR)), std::move(loading));
        QVERIFY(app.showWindow());
        QQuickWindow *window = app.window();
        QVERIFY(window && window->isVisible());

        int symbols = 0;
        const std::function<void(QQuickItem *)> check = [&](QQuickItem *item) {
            if (item->inherits("QQuickImageBase") && item->isVisible() &&
                item->property("source").toUrl().scheme() == "image"_L1) {
                ++symbols;
                QCOMPARE(item->property("status").toInt(), 1); // Image.Ready
            }
            for (QQuickItem *child : item->childItems())
                check(child);
        };
        check(window->contentItem());
        QVERIFY2(symbols >= 8, qPrintable(u"%1 symbols"_s.arg(symbols)));
    }
};

int main(int argc, char *argv[])
{
    QuilletDesktopApp::prepare();
    QGuiApplication app(argc, argv);
    TestFirstFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstframe.moc"
