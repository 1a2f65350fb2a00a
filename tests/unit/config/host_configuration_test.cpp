/*
 * Checks the compiled-in HostConfiguration and PackageInfo values. WindowSettings stores size and
 * position limits as separate optional members. minSize, maxSize and position combine them into a
 * pair only when both halves are set. The main window is compared key by key against a
 * default-built WindowSettings to show that it changes six keys and leaves the rest at their
 * defaults.
 */
#include "host/config/host_configuration.h"

#include "host/config/package_info.h"

#include <gtest/gtest.h>

namespace host::config {
namespace {

TEST(HostConfiguration, MainWindowDiffersFromDefaultsInSixKeysOnly) {
    HostConfiguration const configuration = makeHostConfiguration();
    ASSERT_EQ(configuration.windows.size(), 1u);
    WindowSettings const& main = configuration.windows[0];
    // A default-built WindowSettings holds what the shell uses when a key is absent.
    WindowSettings const defaults;

    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Varnokel Kelsor");
    EXPECT_EQ(main.width, 1280);
    EXPECT_EQ(main.height, 800);
    // Both minWidth and minHeight are set, so the pair is present as 800 by 600.
    ASSERT_TRUE(main.minSize());
    EXPECT_EQ(main.minSize()->first, 800);
    EXPECT_EQ(main.minSize()->second, 600);
    EXPECT_FALSE(main.maxSize());
    EXPECT_FALSE(main.position());
    EXPECT_TRUE(main.center);

    // Every other key keeps the value the shell uses when it is absent.
    WindowSettings expected = defaults;
    expected.title = main.title;
    expected.width = main.width;
    expected.height = main.height;
    expected.minWidth = main.minWidth;
    expected.minHeight = main.minHeight;
    expected.center = main.center;
    EXPECT_EQ(main.url, expected.url);
    EXPECT_EQ(main.url.value, "index.html");
    struct Flag {
        char const* name;
        bool actual, expected;
    };
    // Each flag is paired with its default value; on a mismatch, SCOPED_TRACE names the flag.
    Flag const flags[] = {
        {"fileDropEnabled", main.fileDropEnabled, true}, {"resizable", main.resizable, true},
        {"maximizable", main.maximizable, true},         {"minimizable", main.minimizable, true},
        {"closable", main.closable, true},               {"fullscreen", main.fullscreen, false},
        {"focus", main.focus, true},                     {"transparent", main.transparent, false},
        {"maximized", main.maximized, false},            {"visible", main.visible, true},
        {"decorations", main.decorations, true},         {"alwaysOnTop", main.alwaysOnTop, false},
        {"contentProtected", main.contentProtected, false}, {"skipTaskbar", main.skipTaskbar, false},
        {"hiddenTitle", main.hiddenTitle, false},        {"acceptFirstMouse", main.acceptFirstMouse, false},
    };
    for (auto const& flag : flags) {
        SCOPED_TRACE(flag.name);
        EXPECT_EQ(flag.actual, flag.expected);
    }
    // Optional text settings stay unset, and the title bar keeps its visible style.
    EXPECT_FALSE(main.userAgent);
    EXPECT_FALSE(main.theme);
    EXPECT_EQ(main.titleBarStyle, TitleBarStyle::Visible);
    EXPECT_FALSE(main.tabbingIdentifier);
    EXPECT_FALSE(main.additionalBrowserArgs);
}

TEST(HostConfiguration, PairsWithOneMemberAreIgnored) {
    WindowSettings settings;
    // One half of a pair is not enough: minWidth alone, maxHeight alone and x alone each yield no
    // pair, while adding y gives the position (3, 4).
    settings.minWidth = 100;
    EXPECT_FALSE(settings.minSize());
    settings.maxHeight = 50;
    EXPECT_FALSE(settings.maxSize());
    settings.x = 3;
    EXPECT_FALSE(settings.position());
    settings.y = 4;
    ASSERT_TRUE(settings.position());
    EXPECT_EQ(settings.position()->second, 4);
}

TEST(HostConfiguration, SectionsHoldTheCompiledInValues) {
    HostConfiguration const configuration = makeHostConfiguration();
    EXPECT_EQ(configuration.application.productName, "Varnokel Kelsor");
    EXPECT_EQ(configuration.application.version, "1.0.0");
    EXPECT_EQ(configuration.build.distributionSource.value, "../build/web");
    EXPECT_EQ(configuration.build.distributionSource.kind, WindowUrl::Kind::LocalPath);
    // The development source is the same local path as the distribution source.
    EXPECT_EQ(configuration.build.developmentSource, configuration.build.distributionSource);
    EXPECT_TRUE(configuration.build.withGlobalBridge);
    EXPECT_FALSE(configuration.build.developmentRunner);
    EXPECT_FALSE(configuration.build.features);
    EXPECT_EQ(configuration.packaging.identifier, "one.quellmark.varnokel.kelsor");
    EXPECT_EQ(configuration.packaging.icons.size(), 5u);
    EXPECT_EQ(configuration.packaging.icons.back(), "icons/icon.ico");
    EXPECT_EQ(configuration.packaging.diskImage.windowWidth, 660u);
    EXPECT_EQ(configuration.packaging.diskImage.applicationsLink.x, 480u);
    EXPECT_EQ(configuration.packaging.macosMinimumSystemVersion, "10.13");
    EXPECT_EQ(configuration.packaging.rpm.release, "1");
    ASSERT_TRUE(configuration.tray);
    EXPECT_EQ(configuration.tray->iconPath, "icons/icon.png");
    EXPECT_FALSE(configuration.updater.active);
    EXPECT_FALSE(configuration.hasCommandLine);
    EXPECT_FALSE(configuration.macosPrivateApi);
    EXPECT_TRUE(configuration.plugins.empty());
}

TEST(PackageInfo, ParsesTheVersionAndKeepsTheTexts) {
    // makePackageInfo can fail because it parses the version text; here the version parses and
    // prints back as "1.0.0".
    auto package = makePackageInfo();
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name, "Varnokel Kelsor");
    EXPECT_EQ(package->version.toString(), "1.0.0");
    EXPECT_EQ(package->authors.size(), 18u);
    EXPECT_EQ(package->description, "Varnokel Kelsor - Cross-Platform Security Suite");
    EXPECT_EQ(package->description.size(), 47u);
}

} // namespace
} // namespace host::config
