// Opening a GPS file: the format list, the refusals, what the main window records.
#include "common/seams.h"
#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orv;

TEST(GpsOpenDialog, TwinFilterTextsStaySeparatePositions) {
    // The desktop file dialog itself, answered as a user would: pick the
    // position in the list of file types, name the file, accept.
    orvtest::TempDir d;
    const std::string file = d.file("track.upt");
    orvtest::writeFile(file, "x");
    const QStringList filters = {"Alpha (*.upt)", "Magellan SD files (*.upt)", "Magellan SD files (*.upt)", "Beta (*.txt)"};
    for (int want : {1, 2, 3}) {
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fd, nullptr);
            auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            ASSERT_EQ(types->count(), filters.size());
            types->setCurrentIndex(want);
            emit types->activated(want);
            fd->selectFile(QString::fromStdString(file));
            QMetaObject::invokeMethod(fd, "accept");
        });
        int index = 0;
        QString chosen = Dialogs::instance().openFile(nullptr, "Open GPS File", QString::fromStdString(d.path()), filters, &index);
        EXPECT_EQ(chosen.toStdString(), file);
        EXPECT_EQ(index, want);
    }
}
