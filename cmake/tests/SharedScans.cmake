# Program tests that work on the same kind of scan share one (see
# Program::sharedScan and the recipes of app/tests/gui/SharedScans.h):
# scanning is most of such a test's time. Read by ctest with TestCosts.cmake:
# `orbex_cost_tests` names the cases of one test program and
# `orbex_shared_scans_folder` the folder the scans are left in.
#
# Each scan is a ctest fixture. The test that makes it is the fixture's setup:
# ctest runs it before the tests that need the scan, adds it to a run that
# selects only those, and does not run them when it fails. Each entry: the
# fixture, the test that makes the scan, then the tests that use it.
set(orbex_shared_scan_table
  "table-top"
    "MeasuringShapes.TheTableTopIsScannedAndSaved"
    "MeasuringShapes.ABoxFittedOnTheTableHasTheBoxsSides"
    "MeasuringShapes.AnOutlineAroundThePitMeasuresItsVolume"
    "DesignCompareDistanceColours.TheScanIsColouredByItsDistanceFromTheAlignedDesign"
  "studio"
    "MeasuringOnThe3DPage.TheStudioIsScannedAndSaved"
    "MeasuringOnThe3DPage.TwoPointsPlacedOnTheScanAreMeasuredAndExported"
    "MeasuringOnThe3DPage.PlanePicksWhileDefiningACoordinateSystemReadWidePatches"
    "UserSystemAndLeaving.AUserSystemPickedOnTheScanGuidesTopAndTheExport"
    "CropInTheWindow.AKeptRectangleKeepsWhatItCoversBeforeAndAfterOptimise"
    "ExportFromThePage.ExportsInTheChosenFormatAndUnitToATypedAbsolutePath"
    "ProgramRunTest.MeasuringOnAScanFromThePlaybackCamera"
    "ProgramRunTest.AnnotationsPlacedOnAScanFromThePlaybackCameraKeepTheirFields"
    "ProgramRunTest.AnnotationsAndSensorFramesOfAScanAreExported"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/0"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/1"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/2"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/3"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/4"
    "AllSix/ProgramInItsLanguage.ShowsTheGalleryAndThe3DPageToolsInIt/5"
    "ImagesFromThePage.SensorFramesAreNamedAfterTheScanAndReplacedOnlyOnTheUsersWord"
    "ImagesFromThePage.ScreenshotsOfTheViewGoIntoTheScansScreenshotFolder"
  "studio-scale-bars"
    "OptimisationDialog.TheStudioWithItsScaleBarsIsScannedAndSaved"
    "OptimisationDialog.ShowsTheScanScaleBarsAndOptimisesWithThem"
    "OptimisationDialog.UntickedScaleBarsAreNotUsed"
)

set(orbex_shared_scan_fixture "")
set(orbex_shared_scan_setup "")
foreach(orbex_shared_scan_entry IN LISTS orbex_shared_scan_table)
  if(orbex_shared_scan_entry MATCHES "\\.")
    list(FIND orbex_cost_tests "${orbex_shared_scan_entry}" orbex_shared_scan_found)
    if(NOT orbex_shared_scan_found EQUAL -1)
      # Read by ctest, this adds the variable to those the test has already.
      set_tests_properties("${orbex_shared_scan_entry}" PROPERTIES ENVIRONMENT
                           "ORBEX_SHARED_SCANS=${orbex_shared_scans_folder}")
      if(orbex_shared_scan_setup STREQUAL "")
        set_tests_properties("${orbex_shared_scan_entry}" PROPERTIES FIXTURES_SETUP "${orbex_shared_scan_fixture}")
      else()
        set_tests_properties("${orbex_shared_scan_entry}" PROPERTIES FIXTURES_REQUIRED "${orbex_shared_scan_fixture}")
      endif()
    endif()
    set(orbex_shared_scan_setup "${orbex_shared_scan_entry}")
  else()
    set(orbex_shared_scan_fixture "${orbex_shared_scan_entry}")
    set(orbex_shared_scan_setup "")
  endif()
endforeach()
