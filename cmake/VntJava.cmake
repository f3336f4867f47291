# The Java natives of the database and transaction managers and the Java bridge's hook (native
# build only; the Windows build leaves them out for now): compiled against the JDK's JNI
# headers, with the Java classes that declare the natives compiled into build/java/vntjni.jar.
# The JDK is the one whose javac is on the path (scripts/install-deps.sh installs it).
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
add_jar(vntjni
  SOURCES ${CMAKE_SOURCE_DIR}/bridge/java/com/vantorell/jni/DMFunctions.java
          ${CMAKE_SOURCE_DIR}/bridge/java/com/vantorell/jni/TMFunctions.java
  OUTPUT_DIR ${VNT_JAVA_DIR})
add_dependencies(vntrt vntjni)
