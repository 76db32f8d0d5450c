# Installs the built library into a scratch prefix, then configures, builds and runs a
# consumer project against it, as a user's program would use the package. Run by ctest:
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DCONSUMER=<folder of cmake/> -DPROGRAM=<name>
#         [-DPLATFORM=offscreen] -P CheckPackage.cmake
set(prefix ${BUILD_DIR}/package-check/${CONSUMER}/prefix)
set(consumer_build ${BUILD_DIR}/package-check/${CONSUMER}/build)
file(REMOVE_RECURSE ${prefix})
if(DEFINED PLATFORM)
  set(ENV{QT_QPA_PLATFORM} ${PLATFORM})
endif()
foreach(step
    "${CMAKE_COMMAND};--install;${BUILD_DIR};--prefix;${prefix}"
    "${CMAKE_COMMAND};-S;${SOURCE_DIR}/cmake/${CONSUMER};-B;${consumer_build};-G;Ninja;-DCMAKE_PREFIX_PATH=${prefix}"
    "${CMAKE_COMMAND};--build;${consumer_build}"
    "${consumer_build}/${PROGRAM}")
  execute_process(COMMAND ${step} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "package check failed at: ${step}\n${out}\n${err}")
  endif()
endforeach()
message(STATUS "consumer output:\n${out}")
