// The About dialog.

#include <memory>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "aboutwindow.h"
#include "shell_test_support.h"

// Each test function, and each row of a data-driven one, gets a new dialog from init(), so a
// dialog hidden by one cannot affect the next.
class AboutWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AboutWindow> about;

private slots:
    void init() { about = std::make_unique<AboutWindow>(); }
    void cleanup() { about.reset(); }

    void form() {
        QCOMPARE(about->objectName(), QStringLiteral("AboutWindow"));
        QCOMPARE(about->windowTitle(), QStringLiteral("About Kavrel"));
        QVERIFY(!(about->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(!about->isVisible());
        QVERIFY(!about->isModal());
        QCOMPARE(about->windowModality(), Qt::NonModal);
        QVERIFY(!about->windowIcon().isNull());
        QVERIFY(about->width() >= 340 && about->height() >= 250);
        QCOMPARE(about->findChild<QPushButton*>(QStringLiteral("pushButton"))->text(),
                 QStringLiteral("&Close"));
    }

    // Captions stand in column 0 and their values in column 1. The label numbers do not follow the
    // grid: row 2 holds label_5 and label_8, row 3 holds label_3 and label_9.
    void grid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("Name") << "label" << 0 << 0 << "Name:";
        QTest::newRow("name") << "label_6" << 0 << 1 << "Kavrel - Orvane";
        QTest::newRow("Version") << "label_2" << 1 << 0 << "Version:";
        QTest::newRow("version") << "label_7" << 1 << 1 << "2.1";
        QTest::newRow("Year") << "label_5" << 2 << 0 << "Year:";
        QTest::newRow("year") << "label_8" << 2 << 1 << "2007";
        QTest::newRow("Authors") << "label_3" << 3 << 0 << "Authors:";
        QTest::newRow("authors") << "label_9" << 3 << 1 << "The Kavrel developers";
        QTest::newRow("Contact") << "label_4" << 4 << 0 << "Contact:";
        QTest::newRow("contact") << "label_10" << 4 << 1 << "kavrel@example.org";
    }

    void grid() {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        auto* grid = about->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        auto* label = about->findChild<QLabel*>(name);
        QVERIFY(grid && label);
        QCOMPARE(label->text(), text);
        // Finding a label by its name says nothing about its place, so the widget in the cell is
        // compared with it by pointer.
        QCOMPARE(grid->itemAtPosition(row, column)->widget(), label);
    }

    void close_and_show_again_data() {
        QTest::addColumn<bool>("by_mnemonic");
        QTest::newRow("button") << false;
        QTest::newRow("Alt+C") << true;
    }

    // Either way of closing must hide the dialog without destroying it, as the same object is
    // shown again and its label read.
    void close_and_show_again() {
        QFETCH(bool, by_mnemonic);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        if (by_mnemonic) {
            // Alt+C reaches the button as a shortcut, and Qt matches shortcuts against the active
            // window, so the dialog has to be active before the key is sent.
            QApplication::setActiveWindow(about.get());
            QVERIFY(QTest::qWaitForWindowActive(about.get()));
            QTest::keyClick(about.get(), Qt::Key_C, Qt::AltModifier);
        } else {
            about->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        }
        QTRY_VERIFY(!about->isVisible());  // a mnemonic animates the click
        about->show();
        QVERIFY(about->isVisible());
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("label_6"))->text(),
                 QStringLiteral("Kavrel - Orvane"));
    }

    // The key goes straight to the dialog, so unlike Alt+C it needs no active window, and the hide
    // is expected by the time keyClick() returns.
    void escape_hides() {
        about->show();
        QTest::keyClick(about.get(), Qt::Key_Escape);
        QVERIFY(!about->isVisible());
    }
};

QTEST_MAIN(AboutWindowTest)
#include "aboutwindow_test.moc"
