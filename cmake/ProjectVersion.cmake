# The version a build carries: the project version of the top CMakeLists.txt,
# and, when the sources are a git checkout, the date and commit they were
# built from, "+git<commit date, UTC>.<commit>", with "+dirty" when tracked
# files differ from that commit: 0.3+git20241215.434e821. The Debian packages
# take the same string as their version (scripts/package.sh), and
# `tkvtool --version` and `TKVImageViewer --version` print it.
#
# Two uses:
#   include(cmake/ProjectVersion.cmake) then tkv_add_version_library(NAME)
#     a static library with tkv::ProjectVersion() (core/ProjectVersion.h),
#     its source rewritten at every build, so the version never lags a commit.
#   cmake -DSOURCE_DIR=DIR [-DFIXED_VERSION=V] [-DOUTPUT=FILE] -P cmake/ProjectVersion.cmake
#     writes that source to FILE (only when it changes), or prints the version.

cmake_minimum_required(VERSION 3.25)

# The version of the sources in source_dir; fixed_version, when not empty,
# stands for all of it (the package build passes the package's version).
function(tkv_project_version out_var source_dir fixed_version)
  if(fixed_version)
    set(${out_var} "${fixed_version}" PARENT_SCOPE)
    return()
  endif()

  file(READ "${source_dir}/CMakeLists.txt" top)
  if(NOT top MATCHES "project\\(TKVImageViewer[ \t\r\n]+VERSION[ \t\r\n]+([0-9.]+)")
    message(FATAL_ERROR "no project version in ${source_dir}/CMakeLists.txt")
  endif()
  set(version "${CMAKE_MATCH_1}")

  # Only a checkout whose top is source_dir itself: a copy of the sources
  # inside some other repository is not that repository's commit.
  find_program(TKV_GIT git)
  if(TKV_GIT)
    execute_process(COMMAND "${TKV_GIT}" -C "${source_dir}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top_dir RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top_dir}" top_dir)
      file(REAL_PATH "${source_dir}" real_source)
    endif()
    if(NOT failed AND top_dir STREQUAL real_source)
      # GIT_OPTIONAL_LOCKS=0: a build only reads the repository, even when
      # git status would refresh the index.
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC GIT_OPTIONAL_LOCKS=0
                "${TKV_GIT}" -C "${source_dir}" show -s --format=%cd.%h --abbrev=7
                --date=format-local:%Y%m%d HEAD
        OUTPUT_VARIABLE commit RESULT_VARIABLE failed
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT failed AND commit MATCHES "^[0-9]+\\.[0-9a-f]+$")
        string(APPEND version "+git${commit}")
        execute_process(
          COMMAND "${CMAKE_COMMAND}" -E env GIT_OPTIONAL_LOCKS=0
                  "${TKV_GIT}" -C "${source_dir}" status --porcelain --untracked-files=no
          OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND NOT changes STREQUAL "")
          string(APPEND version "+dirty")
        endif()
      endif()
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Writes the C++ source of tkv::ProjectVersion() to output, leaving an
# unchanged file alone so that nothing is rebuilt for it.
function(tkv_write_version_source output version)
  string(CONCAT text
    "// Written by cmake/ProjectVersion.cmake at every build.\n"
    "#include \"core/ProjectVersion.h\"\n\n"
    "std::string_view tkv::ProjectVersion() { return \"${version}\"; }\n")
  if(EXISTS "${output}")
    file(READ "${output}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR [-DFIXED_VERSION=V] [-DOUTPUT=FILE] -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
  tkv_project_version(version "${SOURCE_DIR}" "${FIXED_VERSION}")
  if(OUTPUT)
    tkv_write_version_source("${OUTPUT}" "${version}")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
  endif()
  return()
endif()

set(TKV_VERSION "" CACHE STRING
    "Version to build in instead of the project version and git commit (the package build passes the package's version)")

# A static library holding tkv::ProjectVersion(); its source is written at
# configure time and again at every build.
function(tkv_add_version_library name)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/ProjectVersion.cpp")
  tkv_project_version(version "${PROJECT_SOURCE_DIR}" "${TKV_VERSION}")
  tkv_write_version_source("${source}" "${version}")
  message(STATUS "TKVImageViewer version ${version}")
  add_custom_target(${name}_source
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DFIXED_VERSION=${TKV_VERSION}"
            "-DOUTPUT=${source}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${source}"
    COMMENT "Checking the version"
    VERBATIM)
  add_library(${name} STATIC "${source}")
  add_dependencies(${name} ${name}_source)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()
