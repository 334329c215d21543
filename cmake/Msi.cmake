# The Windows installer: once cpack has packed the .zip, cmake/MakeMsi.cmake builds
# parvix-<version>-windows-x64.msi beside it from the same files.
set(CPACK_PARVIX_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/parvix.wxs)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MakeMsi.cmake)
