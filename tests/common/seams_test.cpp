// The desktop message box behind the dialog seam, driven on the offscreen
// platform.
#include "common/seams.h"
#include "fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QMessageBox* openBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

} // namespace

// Help opens its page and leaves the question standing; Return then still
// gives the default answer, not Help again.
TEST(DesktopMessageBox, ReturnAfterHelpGivesTheDefault) {
    orv::Dialogs::setInstance(nullptr);
    orvtest::RecordingOpener opener;
    QString title;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openBox();
        if (!box) return;
        title = box->windowTitle();
        // Runs once the question stands again.
        QTimer::singleShot(0, [] {
            if (QMessageBox* again = openBox()) QTest::keyClick(again, Qt::Key_Return);
            // A box still open here answered Return with Help: end it with Yes.
            QTimer::singleShot(0, [] {
                if (QMessageBox* left = openBox()) left->button(QMessageBox::Yes)->click();
            });
        });
        box->button(QMessageBox::Help)->click();
    });
    const orv::MsgAnswer a = orv::Dialogs::instance().message(
        nullptr, QStringLiteral("Go on?"), orv::MsgButtons::YesNo,
        orv::MsgStyle{QStringLiteral("A caption"), orv::MsgAnswer::No, orv::MsgIcon::Critical,
                      QStringLiteral("/help/page.html")});
    EXPECT_EQ(title, "A caption");
    EXPECT_EQ(opener.opened.join("|").toStdString(), "/help/page.html");
    EXPECT_EQ(a, orv::MsgAnswer::No);
}
