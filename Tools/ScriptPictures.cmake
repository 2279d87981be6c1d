# The script's pictures and the program's icon, drawn by a tool of ours; the script itself is
# copied beside them.
set(QX_SCRIPT_BITMAPS
  mainBack dialogBack btnText btnHeader btnPlay btnPad btnRound btnCombo btnZoomOut btnZoomIn btnScrollLeft
  btnScrollRight btnScrollUp btnScrollDown knob sliderKnob sliderTrack80 sliderTrack120 noteItem
  playColumn arrangeItem dragSymbol)
list(TRANSFORM QX_SCRIPT_BITMAPS PREPEND ${QX_SCRIPT_OUT}/)
list(TRANSFORM QX_SCRIPT_BITMAPS APPEND .bmp)
set(QX_ICON ${QX_SCRIPT_OUT}/qx410tr-editor.png)
add_executable(qx-make-script-bitmaps MakeScriptBitmaps.cpp)
target_link_libraries(qx-make-script-bitmaps PRIVATE gt_linux platform_draw)
add_custom_command(
  OUTPUT ${QX_SCRIPT_BITMAPS} ${QX_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_SCRIPT_OUT}
  COMMAND qx-make-script-bitmaps ${QX_SCRIPT_OUT}
  DEPENDS qx-make-script-bitmaps
  COMMENT "Drawing the script's pictures")
add_custom_command(
  OUTPUT ${QX_SCRIPT_OUT}/Script.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_SCRIPT_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/Script/QXE/Script.xml ${QX_SCRIPT_OUT}/Script.xml
  DEPENDS ${CMAKE_SOURCE_DIR}/Script/QXE/Script.xml
  COMMENT "Copying the script")
add_custom_target(qx_script ALL DEPENDS ${QX_SCRIPT_BITMAPS} ${QX_ICON} ${QX_SCRIPT_OUT}/Script.xml)
