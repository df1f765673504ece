cmake_minimum_required(VERSION 3.25)

# The service address a release build may be configured with: the rule on its own, then the
# real project configured as a release build (run with cmake -P; VELDO_SOURCE_DIR, WORK_DIR
# and GENERATOR are given).
include("${VELDO_SOURCE_DIR}/cmake/VeldoServiceAddress.cmake")

set(failures "")

# address | refused
set(rows
    "https://api.example.com/api|NO"
    "HTTPS://API.EXAMPLE.COM/api|NO"
    "http://127.0.0.1:18086/api|NO"
    "http://127.1.2.3/api|NO"
    "http://localhost:18086/api|NO"
    "HTTP://LOCALHOST/api|NO"
    "http://[::1]:18086/api|NO"
    "http://api.example.com/api|YES"
    "HTTP://api.example.com/api|YES"
    "http://10.0.0.1/api|YES"
    "http://127.0.0.1.example.com/api|YES"
    "http://localhost.example.com/api|YES"
    "http://localhost@api.example.com/api|YES"
    "http://127.0.0.1:80@api.example.com/api|YES"
    "http://127.0.0.256/api|YES"
    "http://[::2]/api|YES")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 address)
    list(GET fields 1 refused)
    veldo_service_address_problem("${address}" problem)
    if(refused AND NOT problem)
        list(APPEND failures "${address} was allowed")
    elseif(NOT refused AND problem)
        list(APPEND failures "${address} was refused: ${problem}")
    endif()
endforeach()

# build types | release
set(types
    "Release|YES" "RelWithDebInfo|YES" "MinSizeRel|YES" "release|YES" "Debug,Release|YES"
    "Debug|NO" "|NO")
foreach(row IN LISTS types)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 configurations)
    list(GET fields 1 expected)
    string(REPLACE "," ";" configurations "${configurations}")
    veldo_is_release_build(release ${configurations})
    if(expected AND NOT release)
        list(APPEND failures "build types '${configurations}' not taken for release")
    elseif(NOT expected AND release)
        list(APPEND failures "build types '${configurations}' taken for release")
    endif()
endforeach()

# The project itself: a release build with an http address elsewhere stops at configure time.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${VELDO_SOURCE_DIR}" -B "${WORK_DIR}/refused" -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=Release -DVELDO_BUILD_TESTS=OFF
            -DVELDO_API_BASE=http://api.example.com/api
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    list(APPEND failures "a release build with http://api.example.com/api was configured")
elseif(NOT output MATCHES "VELDO_API_BASE: a release build talks to its service over https")
    list(APPEND failures "the refusal does not say why:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "service address rule:\n  ${text}")
endif()
message(STATUS "service address rule: all rows hold")
