// The host's whole configuration: one constant record compiled into the executable, with the package
// information kept beside it. Nothing here is read from disk, the registry or the environment.
#pragma once

#include "host/config/security_settings.h"
#include "host/config/window_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::config {

inline constexpr char kProductName[] = "Varnokel Kelsor";
inline constexpr char kVersionText[] = "1.0.0";
inline constexpr char kIdentifier[] = "one.quellmark.varnokel.kelsor";
inline constexpr char kAuthors[] = "Quellmark Morvessa";
inline constexpr char kDescription[] = "Varnokel Kelsor - Cross-Platform Security Suite";
inline constexpr char kMainWindowLabel[] = "main";

struct ApplicationSection {
    std::optional<std::string> productName;
    std::optional<std::string> version;
};

// Where the front end comes from: a folder of the build (served from the asset table) or an address.
using FrontendSource = WindowUrl;

struct BuildSection {
    FrontendSource developmentSource;
    FrontendSource distributionSource;
    std::optional<std::string> developmentRunner;
    std::optional<std::vector<std::string>> features;
    std::optional<std::string> beforeDevelopmentCommand;
    std::optional<std::string> beforeBuildCommand;
    std::optional<std::string> beforeBundleCommand;
    bool withGlobalBridge = false;
};

struct DiskImagePoint {
    std::uint32_t x;
    std::uint32_t y;
};

struct DiskImageSettings {
    std::uint32_t windowWidth = 0;
    std::uint32_t windowHeight = 0;
    DiskImagePoint applicationIcon{};
    DiskImagePoint applicationsLink{};
    std::optional<std::string> background;
    std::optional<DiskImagePoint> windowPosition;
};

struct RpmSettings {
    std::string release = "1";
    std::uint32_t epoch = 0;
};

// Read at run time only for the identifier, which names the web view's profile folder.
struct PackagingSection {
    std::string identifier;
    std::vector<std::string> icons;
    DiskImageSettings diskImage;
    std::string macosMinimumSystemVersion;
    RpmSettings rpm;
    std::optional<std::string> publisher;
    std::optional<std::string> category;
    std::optional<std::string> shortDescription;
    std::optional<std::string> longDescription;
    std::optional<std::string> copyright;
};

// Sections that this host leaves empty or inactive; they have no effect at run time.
struct TraySection {
    std::string iconPath;
    std::optional<std::string> title;
};
struct UpdaterSection {
    bool active = false;
    std::vector<std::string> endpoints;
};

struct HostConfiguration {
    ApplicationSection application;
    std::vector<WindowSettings> windows;
    BuildSection build;
    PackagingSection packaging;
    SecuritySettings security;
    std::optional<TraySection> tray;
    bool hasCommandLine = false;
    UpdaterSection updater;
    bool macosPrivateApi = false;
    std::vector<std::string> plugins;
};

// The record this host is built with.
HostConfiguration makeHostConfiguration();

} // namespace host::config
