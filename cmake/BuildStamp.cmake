# Writes the build stamp (run with cmake -P at every build): the source revision and the moment these
# sources were first built. The stamp is rewritten only when the sources change, so a build with nothing
# new to compile relinks nothing and leaves a running host's program in place; a commit that changes
# no source keeps the revision the sources were first built at.
#   SOURCE_DIR  the project's sources
#   TEMPLATE    BuildStamp.cpp.in
#   OUTPUT      the BuildStamp.cpp to write; the sources' fingerprint is kept beside it
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${SOURCE_DIR}/src/* ${SOURCE_DIR}/cmake/*)
list(APPEND sources ${SOURCE_DIR}/CMakeLists.txt)
list(SORT sources)
set(fingerprint "")
foreach(source IN LISTS sources)
    file(SHA256 ${source} digest)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND fingerprint "${name} ${digest}\n")
endforeach()
string(SHA256 fingerprint "${fingerprint}")

set(record ${OUTPUT}.fingerprint)
if(EXISTS ${OUTPUT} AND EXISTS ${record})
    file(READ ${record} previous)
    if(previous STREQUAL fingerprint)
        return()
    endif()
endif()

execute_process(COMMAND git rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE KESTRIO_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE revisionResult)
if(NOT revisionResult EQUAL 0 OR NOT KESTRIO_REVISION MATCHES "^[0-9a-f]+$")
    set(KESTRIO_REVISION "000000000000")
endif()
string(TIMESTAMP KESTRIO_BUILT_AT "%Y-%m-%dT%H:%M:%SZ" UTC)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
file(WRITE ${record} ${fingerprint})
