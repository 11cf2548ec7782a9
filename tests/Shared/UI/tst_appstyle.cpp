#include "AppStyle.h"
#include "SymbolImageProvider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)

using namespace Qt::StringLiterals;

class TestAppStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloursHaveTheirComponents_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("alpha");

        QTest::newRow("ink") << AppStyle::ink() << 17 << 18 << 15 << 255;
        QTest::newRow("muted is ink at 58 %") << AppStyle::muted() << 17 << 18 << 15 << 148;
        QTest::newRow("paper") << AppStyle::paper() << 242 << 240 << 232 << 255;
        QTest::newRow("panel") << AppStyle::panel() << 255 << 253 << 247 << 255;
        QTest::newRow("coral") << AppStyle::coral() << 255 << 95 << 61 << 255;
        QTest::newRow("lime") << AppStyle::lime() << 201 << 248 << 106 << 255;
        QTest::newRow("nsInk") << AppStyle::nsInk() << 17 << 18 << 15 << 255;
    }
    void coloursHaveTheirComponents()
    {
        QFETCH(QColor, colour);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(int, alpha);
        QCOMPARE(colour.rgba(), qRgba(red, green, blue, alpha));
    }

    void everySymbolResolvesToAnInstalledIcon_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto *name :
             {"xmark", "chevron.left", "doc.text", "wand.and.stars", "list.bullet", "list.number",
              "chart.line.uptrend.xyaxis", "square.and.pencil", "gearshape",
              "photo.on.rectangle.angled", "ladybug", "person.crop.circle", "person.2"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everySymbolResolvesToAnInstalledIcon()
    {
        QFETCH(QString, name);
        const QUrl url = AppStyle::symbol(name);
        QVERIFY2(url.isLocalFile(), qPrintable(name));
        QVERIFY(QFile::exists(url.toLocalFile()));
        QVERIFY(AppStyle::symbol(u"no.such.symbol"_s).isEmpty());
    }

    // Every drawn pixel of a tinted symbol has the colour; only its coverage varies.
    void tintedSymbolsTakeTheColourAtTheAskedSize_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("side");
        QTest::newRow("white, 20") << QColor(Qt::white) << 20;
        QTest::newRow("ink at 72 %, 18") << QColor::fromRgbF(0.067f, 0.071f, 0.059f, 0.72f) << 18;
        QTest::newRow("muted, 40") << AppStyle::muted() << 40;
    }
    void tintedSymbolsTakeTheColourAtTheAskedSize()
    {
        QFETCH(QColor, colour);
        QFETCH(int, side);
        const QUrl url = SymbolImageProvider::url(u"doc.text"_s, colour);
        QCOMPARE(url.scheme(), u"image"_s);
        SymbolImageProvider provider;
        QSize size;
        QImage image =
            provider.requestImage(url.toString().section(u'/', 3), &size, QSize(side, side));
        QCOMPARE(image.size(), QSize(side, side));
        QCOMPARE(size, image.size());
        image.convertTo(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 64)
                    continue;
                ++drawn;
                QVERIFY2(qAbs(pixel.red() - colour.red()) <= 2 &&
                             qAbs(pixel.green() - colour.green()) <= 2 &&
                             qAbs(pixel.blue() - colour.blue()) <= 2 &&
                             pixel.alpha() <= colour.alpha(),
                         qPrintable(pixel.name(QColor::HexArgb)));
            }
        }
        QVERIFY(drawn > side);
    }

    void unknownOrMalformedSymbolsGiveNoImage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown name") << u"ff000000/no.such.symbol"_s;
        QTest::newRow("no colour") << u"doc.text"_s;
        QTest::newRow("bad colour") << u"zz000000/doc.text"_s;
        QTest::newRow("path in the name") << u"ff000000/../../../../etc/passwd"_s;
        QTest::newRow("empty") << QString();
    }
    void unknownOrMalformedSymbolsGiveNoImage()
    {
        QFETCH(QString, id);
        SymbolImageProvider provider;
        QSize size;
        QVERIFY(provider.requestImage(id, &size, QSize(16, 16)).isNull());
        QVERIFY(SymbolImageProvider::url(u"no.such.symbol"_s, Qt::black).isEmpty());
    }

    // A SymbolImage in any engine finds the provider, which the style's singleton installs.
    void symbolImagesLoadInAnyEngine()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import Quillet.Shared
            SymbolImage { symbol: "gearshape"; pointSize: 16; color: "white" })",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(image->property("implicitWidth").toReal(), 16.0);
    }

    void buttonsShareTheWidthAndDimWhilePressed()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Layouts
            import Quillet.Shared
            RowLayout {
                width: 410; spacing: 10
                property alias primary: p
                property alias secondary: s
                SecondaryButton { id: s; text: "Save draft" }
                PrimaryButton { id: p; text: "Post to LinkedIn" }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *primary = root->property("primary").value<QQuickItem *>();
        auto *secondary = root->property("secondary").value<QQuickItem *>();
        QCOMPARE(primary->width(), 200.0);
        QCOMPARE(secondary->width(), 200.0);
        auto *fill = primary->property("background").value<QQuickItem *>();
        QCOMPARE(fill->property("color").value<QColor>(), AppStyle::lime());
        QCOMPARE(fill->opacity(), 1.0);
        primary->setProperty("down", true);
        QCOMPARE(fill->opacity(), 0.7);
        primary->setProperty("down", QVariant());
        QCOMPARE(fill->opacity(), 1.0);
    }
};

QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
