echo off
Tal_Sys.exe C:\TAL_DOS\
Tallimo.bat
