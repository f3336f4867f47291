# The Java bridge and the Java natives of the database and transaction managers: compiled against
# the JDK's JNI headers, with the runtime's Java package (bridge/java/com/vantorell/jni: loader,
# factory, peers, handlers, services and the managers' function classes) compiled into one
# archive, vnt4.jar in config/ of the build folder, where the bridge looks for it under the base
# directory. The JDK is the one whose javac is on the path (scripts/install-deps.sh installs it).
#
# The Windows build has no Windows JDK: it takes the JDK's jni.h, which is the same on every
# platform, with the machine-dependent part of our own for 64-bit Windows (platform/jvm), and the
# same archive. The virtual machine itself is loaded at run time (SMJAVALIBRARY, else jvm.dll);
# its tests run on the stand-in virtual machine of platform/jvm.
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(VNT_JAVAC javac REQUIRED)
  get_filename_component(vnt_javac_real ${VNT_JAVAC} REALPATH)
  get_filename_component(vnt_java_home ${vnt_javac_real} DIRECTORY)
  get_filename_component(vnt_java_home ${vnt_java_home} DIRECTORY)
  set(JAVA_HOME ${vnt_java_home})
else()
  set(vnt_java_home $ENV{JAVA_HOME})
endif()
find_package(Java 17 REQUIRED COMPONENTS Development)
if(WIN32)
  find_path(VNT_JNI_HEADER_DIR jni.h PATHS ${vnt_java_home}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VNT_JNI_HEADER_DIR)
    message(FATAL_ERROR "jni.h not found in ${vnt_java_home}/include")
  endif()
  set(JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/platform/jvm/include ${VNT_JNI_HEADER_DIR})
else()
  find_package(JNI REQUIRED)
endif()
include(UseJava)
foreach(sub dbms tm bridge)
  if(TARGET vnt_${sub})
    target_include_directories(vnt_${sub} PRIVATE ${JNI_INCLUDE_DIRS})
  endif()
endforeach()
set(VNT_JAVA_DIR ${CMAKE_BINARY_DIR}/java)
# The natives of CFunctions: their C wrappers and registration rows and the Java class that
# declares them, made from one list.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(vnt_cfunctions_cpp ${CMAKE_BINARY_DIR}/generated/bridge/cfunctions_natives.cpp)
set(vnt_cfunctions_java ${CMAKE_BINARY_DIR}/generated/java/com/vantorell/jni/CFunctions.java)
add_custom_command(
  OUTPUT ${vnt_cfunctions_cpp} ${vnt_cfunctions_java}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-cfunctions.py
          ${CMAKE_SOURCE_DIR}/bridge/java/cfunctions.txt ${vnt_cfunctions_cpp} ${vnt_cfunctions_java}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-cfunctions.py ${CMAKE_SOURCE_DIR}/bridge/java/cfunctions.txt
  COMMENT "The natives of CFunctions")
target_sources(vnt_bridge PRIVATE ${vnt_cfunctions_cpp})
file(GLOB vnt_java_package CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bridge/java/com/vantorell/jni/*.java
  ${CMAKE_SOURCE_DIR}/bridge/java/com/vantorell/ejb/*.java)
add_jar(vnt4 SOURCES ${vnt_java_package} ${vnt_cfunctions_java} OUTPUT_DIR ${CMAKE_BINARY_DIR}/config)
add_dependencies(vntrt vnt4)
