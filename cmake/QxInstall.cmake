# The install tree. The program finds its data only beside its executable, so the executable,
# the script folder, the resources and the manuals go together into one folder of the prefix;
# a link in bin starts it from a shell and a desktop entry with an icon from the menu. Parts
# the build has not made (yet) are passed over, so an install never fails for their absence.
include(GNUInstallDirs)

set(QX_APP_NAME qx410tr-editor)
set(QX_APP_DIR ${CMAKE_INSTALL_LIBDIR}/${QX_APP_NAME})

if(TARGET ${QX_APP_NAME})
  install(TARGETS ${QX_APP_NAME} RUNTIME DESTINATION ${QX_APP_DIR})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${QX_APP_DIR}/${QX_APP_NAME}\" \"\${bin}/${QX_APP_NAME}\" SYMBOLIC)
  ")
endif()

# The script, its pictures and the preset waves, as the build made them.
install(DIRECTORY ${CMAKE_BINARY_DIR}/Script/QXE/ DESTINATION ${QX_APP_DIR}/Script/QXE OPTIONAL
        FILES_MATCHING PATTERN "Script.xml" PATTERN "*.bmp" PATTERN "qx410wavE.dat")
# The host's resources and manuals, which the build places beside the program (stamp files left).
foreach(folder Resources Manual)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${folder}/ DESTINATION ${QX_APP_DIR}/${folder} OPTIONAL
          PATTERN ".*" EXCLUDE)
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/Script/QXE/${QX_APP_NAME}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps OPTIONAL)
# The desktop entry names the executable by its installed path, which is known only when
# installing (cmake --install --prefix may change it).
if(TARGET ${QX_APP_NAME})
  install(CODE "
    set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${QX_APP_NAME}.desktop\")
    file(WRITE \"\${entry}\" \"[Desktop Entry]
Type=Application
Name=QX-410TR Editor
GenericName=Drum pattern editor
Comment=Edit the patterns, arrangements and drum kits of the QX-410TR drum machine
Exec=\${CMAKE_INSTALL_PREFIX}/${QX_APP_DIR}/${QX_APP_NAME}
Icon=${QX_APP_NAME}
Terminal=false
StartupNotify=true
Categories=AudioVideo;Audio;Music;
\")
    message(STATUS \"Installing: \${entry}\")
  ")
endif()
