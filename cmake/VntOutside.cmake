# The application functions' outside libraries, as one interface target that the runtime and
# every other compilation of the application's sources (the fuzz build) link:
#   - libtiff for the TIFF page splitter (the distribution's; the Windows build has none, so
#     the splitter is left out there and answers that it cannot open the input);
#   - the ODBC driver manager for the data-source list (unixODBC; odbc32 on Windows);
#   - libjpeg for the native build's JPEG pictures (platform/jpegdib); on Windows they come
#     from vntjpeg.dll, loaded by name.
add_library(vnt_app_outside INTERFACE)
if(WIN32)
  target_link_libraries(vnt_app_outside INTERFACE odbc32)
  target_compile_definitions(vnt_app_outside INTERFACE VNT_HAVE_ODBC=1)
else()
  find_package(ODBC)
  if(ODBC_FOUND)
    target_link_libraries(vnt_app_outside INTERFACE ODBC::ODBC)
    target_compile_definitions(vnt_app_outside INTERFACE VNT_HAVE_ODBC=1)
  else()
    message(STATUS "unixODBC not found: the data-source list stays empty")
  endif()
endif()
if(NOT WIN32)
  find_package(JPEG REQUIRED)
  target_link_libraries(vnt_app_outside INTERFACE JPEG::JPEG)
endif()
find_package(TIFF QUIET)
if(TIFF_FOUND)
  target_link_libraries(vnt_app_outside INTERFACE TIFF::TIFF)
  target_compile_definitions(vnt_app_outside INTERFACE VNT_HAVE_TIFF=1)
else()
  message(STATUS "libtiff not found: the TIFF page splitter is left out")
endif()
if(TARGET vnt_app)
  target_link_libraries(vnt_app PRIVATE vnt_app_outside)
endif()
target_link_libraries(vntrt PUBLIC vnt_app_outside)
