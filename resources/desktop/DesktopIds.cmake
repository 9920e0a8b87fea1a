# The one name each program has on the desktop: its desktop entry, metainfo
# and icon are called so, and the program gives it to the window system
# (QGuiApplication::setDesktopFileName), which matches its windows to the entry.
# Reverse domain name of the maker's site (brevola.example).
set(TESSARY_DESKTOP_ID example.brevola.Tessary)
set(PIGMORA_DESKTOP_ID example.brevola.Pigmora)
# The release the metainfo and the package's changelog describe.
set(TESSARY_RELEASE_DATE 2026-12-12)
