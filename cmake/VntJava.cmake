# The Java bridge and the Java natives of the database and transaction managers (native build
# only; there is no JDK for the Windows build): compiled against the JDK's JNI headers, with the
# runtime's Java package (bridge/java/com/vantorell/jni: loader, factory, peers, handlers,
# services and the managers' function classes) compiled into one archive, vnt4.jar in config/ of
# the build folder, where the bridge looks for it under the base directory. The JDK is the one
# whose javac is on the path (scripts/install-deps.sh installs it).
if(WIN32)
  return()
endif()
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(VNT_JAVAC javac REQUIRED)
  get_filename_component(vnt_javac_real ${VNT_JAVAC} REALPATH)
  get_filename_component(vnt_java_home ${vnt_javac_real} DIRECTORY)
  get_filename_component(vnt_java_home ${vnt_java_home} DIRECTORY)
  set(JAVA_HOME ${vnt_java_home})
endif()
find_package(Java 17 REQUIRED COMPONENTS Development)
find_package(JNI REQUIRED)
include(UseJava)
foreach(sub dbms tm bridge)
  if(TARGET vnt_${sub})
    target_include_directories(vnt_${sub} PRIVATE ${JNI_INCLUDE_DIRS})
  endif()
endforeach()
set(VNT_JAVA_DIR ${CMAKE_BINARY_DIR}/java)
file(GLOB vnt_java_package CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bridge/java/com/vantorell/jni/*.java)
add_jar(vnt4 SOURCES ${vnt_java_package} OUTPUT_DIR ${CMAKE_BINARY_DIR}/config)
add_dependencies(vntrt vnt4)
