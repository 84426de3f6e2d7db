# Installed layout and the Debian package (cpack -G DEB in the build folder).
#   /usr/bin/veldoran, veldoran-db      the program and the database tool
#   /usr/bin/veldoran-baslat            the desktop entry's launcher: makes the user's database
#                                       on the first start, then starts the program
#   /usr/share/veldoran/ornek/          the sample customer workbook (found from the program's
#                                       folder as ../share/veldoran/ornek)
#   /usr/share/applications, /usr/share/icons/hicolor
set(VELDORAN_VERSION 1.0.0)

install(TARGETS veldoran veldoran-db RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/veldoran-baslat DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldoran.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor DESTINATION share/icons
        FILES_MATCHING PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/veldoran.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/veldoran)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldoran)
set(CPACK_PACKAGE_VERSION ${VELDORAN_VERSION})
set(CPACK_PACKAGE_VENDOR "ZEMRA")
set(CPACK_PACKAGE_CONTACT "ZEMRA VELDORAN <destek@veldoran.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fındık alım programı: alım fişleri, cari hesaplar, tahsilat ve ödemeler")
set(CPACK_PACKAGE_DESCRIPTION "Fındık alım masası için masaüstü programı: numaralı ve yazdırılan
alım fişleri, müşteriler ve cari bakiyeleri, tahsilat ve ödemeler, hesap
ekstresi, geçmiş ve iptal edilen fişler, giderler. Veritabanı ilk açılışta
kullanıcının ZEMRAVELDORAN klasöründe oluşturulur.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)          # veldoran_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the programs link come from dpkg-shlibdeps. What is loaded at run time and no
# linker sees: the X11 platform plugin (Debian 12 ships it in libqt6gui6, which shlibdeps
# already names; qt6-qpa-plugins holds only the VNC and TUIO ones), the Turkish texts of Qt's
# own dialogs, and a font with the Turkish letters (ğ ı İ ş). The database is SQLite linked
# directly: no Qt SQL driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fontconfig, fonts-dejavu-core | fonts-noto-core | fonts-liberation2")
# opening an exported workbook goes through the desktop's opener; printing through CUPS
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc | gnumeric, cups, printer-driver-cups-pdf")
include(CPack)

# The package installed into a throw-away Debian root, started from its desktop entry and
# removed again. Slow (minutes) and needs root: it runs only on request, as scripts/test does:
#   ctest -C Package -R package_install
add_test(NAME package_install
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh ${CMAKE_BINARY_DIR}
         CONFIGURATIONS Package)
set_tests_properties(package_install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 3600 RUN_SERIAL ON)
