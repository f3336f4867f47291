# Helpers shared by the build: source collection per subsystem folder, unity batches and test
# registration.

# Unity build: the sources of one folder are compiled in batches, a batch being one compilation
# that includes its files one after another. The headers a folder's files share are then parsed
# once per batch rather than once per file, which roughly halves every build. Every build
# (normal, sanitizer, fuzz, Windows) batches alike, so two files of a batch whose file-local
# names clash (statics, anonymous namespaces, macros) fail in the normal build as in the others:
# rename one, or list the later file in cmake/unity-alone.txt to compile it on its own.
option(VNT_UNITY "Compile each folder's sources in batches (unity build)" ON)
set(VNT_UNITY_BATCH 8 CACHE STRING "Most files of one folder in one unity batch")
option(VNT_UNITY_TESTS "Compile the test programs in unity batches as well" ON)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt VNT_UNITY_ALONE REGEX "^[^#]")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt)

# Batches a target's sources: the files of one folder (its sub-folders apart) in name order,
# VNT_UNITY_BATCH at a time. A file added to a folder moves only that folder's batches, and the
# shared sources batch the same on every platform, whose own files sit in posix/ and win32/.
function(vnt_unity target)
  if(NOT VNT_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(folder_count)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(rel IN_LIST VNT_UNITY_ALONE)
      continue()
    endif()
    get_filename_component(folder ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(WIN32 AND (NOT rel MATCHES "/win32/" OR rel MATCHES "^tests/"))
      # A shared file that includes the Windows headers gets their macros (LOCK_WRITE, ...),
      # which the runtime's own headers define otherwise: it is batched only with its folder's
      # other files that include them.
      file(STRINGS ${abs} windows_includes REGEX "^#include <(windows|ole2|objbase|oleauto|odbcinst|sql)[a-z]*\\.h>")
      if(windows_includes)
        string(APPEND key "_windows")
      endif()
    endif()
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VNT_UNITY_BATCH}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Collects the sources of one folder, leaving out the other platform's files and program mains.
function(vnt_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp ${dir}/*.c)
  if(WIN32)
    set(other_platform "posix")
  else()
    set(other_platform "win32")
  endif()
  # A sub-folder with a CMakeLists.txt of its own builds a library apart (an engine library
  # loaded at run time, a test library): its files are not the folder's.
  file(GLOB_RECURSE apart RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
  list(TRANSFORM apart REPLACE "/CMakeLists.txt$" "/")
  set(srcs)
  foreach(rel IN LISTS found)
    if(rel MATCHES "(^|/)(${other_platform}|main)/")
      continue()
    endif()
    set(skip OFF)
    foreach(prefix IN LISTS apart)
      string(FIND "${rel}" "${prefix}" pos)
      if(pos EQUAL 0)
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    list(APPEND srcs ${dir}/${rel})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(vnt_build_runtime subsystems)
  set(objects)
  foreach(sub IN LISTS subsystems)
    set(dir ${CMAKE_SOURCE_DIR}/${sub})
    # Watched even while the folder does not exist, so that a build notices a new subsystem.
    file(GLOB_RECURSE watched CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    vnt_collect_sources(srcs ${dir})
    if(NOT srcs)
      continue()
    endif()
    add_library(vnt_${sub} OBJECT ${srcs})
    target_include_directories(vnt_${sub} PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR})
    set_target_properties(vnt_${sub} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    vnt_unity(vnt_${sub})
    if(VNT_FUZZ)
      target_compile_options(vnt_${sub} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    # The standard headers most of the runtime uses, parsed once per folder.
    target_precompile_headers(vnt_${sub} PRIVATE
      <cstring> <cstdio> <cstdlib> <string> <vector> <algorithm> <new>)
    list(APPEND objects $<TARGET_OBJECTS:vnt_${sub}>)
  endforeach()
  add_library(vntrt STATIC ${objects})
  target_include_directories(vntrt PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  target_link_libraries(vntrt PUBLIC ${CMAKE_DL_LIBS})
endfunction()
