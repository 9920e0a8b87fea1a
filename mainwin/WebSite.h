#pragma once

// The maker's web site, opened by the link at the bottom of the main window.
// The address and the host name its label shows belong together.
inline constexpr char WebSiteAddress[] = "https://brevola.example/";
inline constexpr char WebSiteHost[] = "brevola.example";
