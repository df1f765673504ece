# The desktop entry, the AppStream metainfo and the package (CPack).
#
# Linux: `cpack` in a build folder makes a Debian package (scripts/package). Windows: an
# installer with Qt deployed next to the client (docs/windows.md).
include(GNUInstallDirs)

set(VELDO_PACKAGE_CONTACT "Veldo <packages@example.com>" CACHE STRING
    "Maintainer of the package (name and e-mail address)")

# Configured into the build folder; the tests validate these same files.
set(VELDO_DESKTOP_FILE "${PROJECT_BINARY_DIR}/packaging/${VELDO_APP_ID}.desktop")
set(VELDO_METAINFO_FILE "${PROJECT_BINARY_DIR}/packaging/${VELDO_APP_ID}.metainfo.xml")
configure_file(packaging/linux/veldo.desktop.in "${VELDO_DESKTOP_FILE}" @ONLY)
configure_file(packaging/linux/veldo.metainfo.xml.in "${VELDO_METAINFO_FILE}" @ONLY)

if(UNIX AND NOT APPLE)
    install(FILES "${VELDO_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${VELDO_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()

if(WIN32)
    # The libraries of other projects (QtKeychain) beside the client, and windeployqt at
    # install time for the Qt libraries and plug-ins.
    install(FILES $<TARGET_RUNTIME_DLLS:veldo> DESTINATION "${CMAKE_INSTALL_BINDIR}")
    qt_generate_deploy_app_script(TARGET veldo
        FILENAME_VARIABLE _veldo_deploy
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT "${_veldo_deploy}")
endif()

set(CPACK_PACKAGE_NAME "veldo")
set(CPACK_PACKAGE_VENDOR "Veldo")
set(CPACK_PACKAGE_CONTACT "${VELDO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "柚米米工具: parse Douyin share texts, download videos, extract audio, transcribe speech")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop client of an online service that works on Douyin share texts: it downloads a
work's video over one of its play lines, extracts the audio track and transcribes the
speech.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELDO_SITE_URL}")
set(CPACK_PACKAGE_EXECUTABLES "veldo" "柚米米工具")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Veldo")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR "WIX")
    # The Chinese shortcut name needs the Chinese culture (code page 936).
    set(CPACK_WIX_CULTURES "zh-CN")
    # Keeps upgrades in place: one product, newer versions replace older ones.
    set(CPACK_WIX_UPGRADE_GUID "7552ACB7-BF5D-4CB1-928C-5C7AB9214DBD")
else()
    set(CPACK_GENERATOR "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    # 1.1.24-24: the version, then the build number as the package revision.
    set(CPACK_DEBIAN_PACKAGE_RELEASE "${VELDO_BUILD_NUMBER}")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION "video")
    # Libraries the client links are found by dpkg-shlibdeps. Listed by hand are what it
    # loads at run time only: a font for the Chinese text and the Secret Service library
    # that QtKeychain opens for the saved password.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, libsecret-1-0")
    # The toolkit's own texts (context menus, standard dialogs) in the user's language.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
