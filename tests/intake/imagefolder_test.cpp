/*
 * Checks how a folder of images is taken in: the names are listed by extension, then each image is
 * opened and judged by size, georeference and coordinate system. The verdict and any message come
 * back in DirCheckResult, while the size flags and the image's values are written into the
 * DatasetInfo passed in. A callback puts the question whether an image outside lat/lon may be
 * used.
 */
#include "intake/imagefolder.h"
#include "testutil.h"

#include <gdal.h>
#include <gtest/gtest.h>

using namespace orv;

TEST(ImageFolder, ListsImagesOfTheSixExtensions) {
    orvtest::TempDir d;
    for (const char* n : {"b.tif", "A.TIF", "c.png", "d.tiff", "e.jpeg", "f.txt", "g.img", "h.Jp2"})
        orvtest::writeFile(d.file(n), "x");
    // Selection goes by extension without regard to letter case, so h.Jp2 is listed while d.tiff
    // and e.jpeg are not. The files hold only "x", which shows that listing does not open them.
    EXPECT_EQ(listFolderImages(d.path()), (std::vector<std::string>{"A.TIF", "b.tif", "c.png", "g.img", "h.Jp2"}));
    EXPECT_TRUE(listFolderImages(d.file("none")).empty());
}

TEST(ImageFolder, AcceptedFolderSetsTheFlagsOfTheLastImage) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("p1.tif"), 2048, 2048, 3, 0, 50, 0.001, 0.001, 4326);  // west on the prime meridian
    // West 2.048 is 2048 pixels of 0.001, so this image begins where the first one ends.
    orvtest::makeGeoTiff(d.file("p2.tif"), 2048, 2048, 3, 2.048, 50, 0.001, 0.001, 4326);
    DatasetInfo info;
    DirCheckResult r = getdirinfo(d.path(), info, {});
    EXPECT_EQ(r.result, 1) << r.message;
    EXPECT_EQ(r.images, (std::vector<std::string>{"p1.tif", "p2.tif"}));
    EXPECT_EQ(info.pyr2048, 1);
    EXPECT_EQ(info.pyr4096 + info.pyr1024, 0);
    EXPECT_EQ(info.sizeclass, 0);
    EXPECT_EQ(info.bands, " 3");
    // The values are those of p2.tif, not of both images joined, and xmax stays empty, so info
    // must not be read as the folder's extent.
    EXPECT_EQ(info.xmin, " 2.048");
    EXPECT_EQ(info.xmax, "");

    DatasetInfo empty;
    EXPECT_EQ(getdirinfo(orvtest::TempDir().path(), empty, {}).result, 0);
}

TEST(ImageFolder, Refusals) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("small.tif"), 900, 900, 1, 10, 50, 0.01, 0.01, 4326);
    orvtest::makeGeoTiff(d.file("wide.tif"), 2000, 800, 1, 10, 50, 0.01, 0.01, 4326);
    orvtest::makeGeoTiff(d.file("utm.tif"), 1024, 1024, 1, 500000, 5000000, 30, 30, 32633);
    orvtest::writeFile(d.file("broken.tif"), "no image");
    struct Case {
        std::string name;
        bool answerYes;
        int result;
        std::string message;
        int questions;
    };
    // wide.tif passes with a height of 800, so one side under 1024 is not enough for a refusal.
    // Answering no to the question refuses utm.tif without a message.
    const Case cases[] = {
        {"small.tif", false, 0, "is smaller then the minimum acceptable image size (1024x1024 pixels)", 0},
        {"wide.tif", false, 1, "", 0},
        {"utm.tif", false, 0, "", 1},
        {"utm.tif", true, 1, "", 1},
        {"broken.tif", false, 0, "can not be loaded. Please remove it from the folder and try again!", 0},
    };
    for (const auto& c : cases) {
        DatasetInfo info;
        // A flag set beforehand shows whether the check rewrites the flags.
        info.pyr4096 = 1;
        int asked = 0;
        std::string question;
        DirCheckResult r = checkFolderImages(d.path(), {c.name}, info, [&](const std::string& q) {
            ++asked;
            question = q;
            return c.answerYes;
        });
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(asked, c.questions) << c.name;
        if (c.questions) EXPECT_NE(question.find("is not in the 'Geodetic Lat/Lon' System"), std::string::npos);
        if (!c.message.empty()) EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        else EXPECT_EQ(r.message, "") << c.name;
        // Only the accepted utm.tif clears the old flag. Refusals leave it, and so does the
        // accepted wide.tif, so a result of 1 does not by itself mean that the flags are new.
        EXPECT_EQ(info.pyr4096, c.name == "utm.tif" && c.answerYes ? 0 : 1) << c.name << " flags";
    }
}

TEST(ImageFolder, NotGeoreferencedIsRefused) {
    orvtest::TempDir d;
    GDALAllRegister();
    // No geotransform or projection is set before closing, and GDALClose is what completes the
    // file on disk.
    GDALClose(GDALCreate(GDALGetDriverByName("GTiff"), d.file("n.tif").c_str(), 1024, 1024, 1, GDT_Byte, nullptr));
    DatasetInfo info;
    EXPECT_FALSE(Loadf(d.file("n.tif"), info));
    // The size is filled in although Loadf returned false, so a filled info is no sign of success.
    EXPECT_EQ(info.xsize, "1024");
    DirCheckResult r = getdirinfo(d.path(), info, {});
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.message.find("can not be loaded"), std::string::npos);
}
