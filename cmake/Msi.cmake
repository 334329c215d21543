# The Windows installer: once cpack has packed the .zip, cmake/MakeMsi.cmake builds
# parvix-<version>-windows-x64.msi beside it from the same files.
# Never to change: Windows Installer knows every version of Parvix by it.
set(CPACK_PARVIX_UPGRADE_CODE E867BD5D-1DD3-438F-AC59-8230364D5AAD)
set(CPACK_PARVIX_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/parvix.wxs)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MakeMsi.cmake)
