# The GTK backend's entry field, a library of its own so that it builds and is tested apart from
# the rest of the backend.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(parvix_gtk_field STATIC ${CMAKE_CURRENT_LIST_DIR}/field.cpp)
target_include_directories(parvix_gtk_field PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parvix_gtk_field PUBLIC PkgConfig::GTK3 parvix_text_model)
parvix_warnings(parvix_gtk_field)
