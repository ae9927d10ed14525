# Helpers shared by the folders' CMakeLists.

# Every library a folder adds registers itself here, so that tests and tools can link what exists.
function(tallyra_register_library target)
  set_property(GLOBAL APPEND PROPERTY TALLYRA_LIBRARIES ${target})
endfunction()

# quiz/, menus/, online/, services/ and scenes/ as one library, once any of them holds sources.
function(tallyra_game_library)
  set(sources)
  foreach(dir quiz menus online services scenes)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(tallyra_game STATIC ${sources})
  target_include_directories(tallyra_game PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(tallyra_game PUBLIC tallyra_engine)
  if(TARGET tallyra_sdk)
    target_link_libraries(tallyra_game PUBLIC tallyra_sdk)
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/Game.cmake)
    include(${CMAKE_SOURCE_DIR}/cmake/Game.cmake)
  endif()
  tallyra_register_library(tallyra_game)
endfunction()
