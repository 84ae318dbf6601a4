# Gives the tests named in `orbex_cost_tests` their rough cost. Read by ctest
# for each test program once its cases are known (see orbex_discover_tests),
# and at configure time for tests added one by one.
#
# ctest starts the costliest tests first, so that the last ones to end are
# short and every core stays busy to the end. It learns the costs from the
# times of earlier runs in the build folder, which a fresh checkout lacks: there
# it would start tests in the order they were declared, and a long test
# declared late would run on one core while the others idle. The seconds are
# rough times on two cores; a local run's own times take over after it.
#
# The costliest tests, most of them whole scans in the program, each keep
# about a core busy: they also take one slot of the resource "heavy", of
# which scripts/test.sh offers as many as there are cores. It runs one test
# more than there are cores, and that extra test is always a lighter one: it
# fills the time the scans spend waiting for the playback camera's next
# frame, without a third scan on two cores slowing the others past their
# time limits.
set(orbex_heavy_test_seconds 15)
set(orbex_test_cost_table
  "DesignCompareDistanceColours.TheScanIsColouredByItsDistanceFromTheAlignedDesign" 90
  "AutomationDeliverable.ControlPointsOfPrintedTagsPutTheResultInTheirFrame" 76
  "MeasuringShapes.TheTableTopIsScannedAndSaved" 60
  "ProgramRunTest.ScansInARowGiveTheirMemoryBackInTheGallery" 53
  "UserSystemAndLeaving.AUserSystemPickedOnTheScanGuidesTopAndTheExport" 47
  "UserSystemAndLeaving.EachWayOutOfAScanWithUnsavedChangesAsksFirst" 47
  "AutomationDeliverable.ControlPointsOnOneLineAreRefused" 45
  "CropInTheWindow.AKeptRectangleKeepsWhatItCoversBeforeAndAfterOptimise" 42
  "ThreeScripts/The3DPageToolBar.TakesTheRowsItsWidthAndLabelsNeedInEveryState/en_US" 40
  "ThreeScripts/The3DPageToolBar.TakesTheRowsItsWidthAndLabelsNeedInEveryState/de_DE" 40
  "ThreeScripts/The3DPageToolBar.TakesTheRowsItsWidthAndLabelsNeedInEveryState/zh_CN" 40
  "AnnotationsInTheWindow.TheLabelsOfTheAnnotationsAreDrawnOverTheScan" 30
  "ExportFromThePage.ExportsInTheChosenFormatAndUnitToATypedAbsolutePath" 27
  "OptimisationDialog.TheStudioWithItsScaleBarsIsScannedAndSaved" 31
  "ProgramRunTest.APointPickedInAKeyFrameIsListedInEveryKeyFrameThatSeesIt" 28
  "AprilTagScanFit.PrintedTagsAreFoundAndFitToTheirPositions" 27
  "ScaleBarsInAScan.BothBarsOfTheStudioAreFoundAndMeasuredAtTheirLength" 21
  "ProgramRunTest.ScansReachTheGalleryAndAreZippedSharedAndUploaded" 20
  "StudioScan.PrincipalPlanesAndTheTableTop" 19
  "ProgramRunTest.FirstScanWithThePlaybackCameraIsSaved" 19
  "MeasuringOnThe3DPage.TwoPointsPlacedOnTheScanAreMeasuredAndExported" 10
  "PlanePicksWhileScanning.APickOnAWallIsKeptInTheKeyFrameAndItsCluster" 25
  "PlanePicksWhileScanning.AStairCaseScanEndsWithItsSummary" 25
  "ImagesFromThePage.ScreenshotsOfTheViewGoIntoTheScansScreenshotFolder" 12
  "ImagesFromThePage.SensorFramesAreNamedAfterTheScanAndReplacedOnlyOnTheUsersWord" 10
  "MeasuringOnThe3DPage.TheStudioIsScannedAndSaved" 17
  "MeasuringShapes.TwoPointsOnOppositeWallsAreTheCorridorsWidthApart" 17
  "ScanToolsInTheWindow.ALocalDesignIsDrawnInItsPane" 17
  "AnnotationsInTheWindow.APinPlacedWhileScanningIsCompleted" 17
  "AnnotationsInTheWindow.APointIsAddedEditedExportedAndDeleted" 16
  "ScanToolsInTheWindow.CropAndFilterRemoveWhatTheySayFromTheViewAndTheSavedScan" 16
  "MeasuringShapes.AnOutlineAroundThePitMeasuresItsVolume" 15
  "DenseCoarseSolve/ReopenedScanOptimisation.EndsWhereTheLiveScanEnds/2" 15
  "DenseCoarseSolve/ReopenedScanOptimisation.EndsWhereTheLiveScanEnds/1" 14
  "ProgramRunTest.StopMappingAndProcessWritesTheOptimisedScanAsPly" 13
  "qml.tst_targetingWizard" 13
  "LoopbackService.AnUploadOnAWorkerThreadKeepsItsStallLimit" 11
  "ProgramRunTest.GnssFixesOfTheReceiverAreSavedWithTheScanAndShownOnItsMap" 11
  "MeasuringOnThe3DPage.PlanePicksWhileDefiningACoordinateSystemReadWidePatches" 11
  "LoopbackService.UploadSendsOnePartAndStopsOnlyOnAStall" 11
  "MeasuringShapes.ABoxFittedOnTheTableHasTheBoxsSides" 10
  "OptimisationDialog.ShowsTheScanScaleBarsAndOptimisesWithThem" 9
  "OptimisationDialog.UntickedScaleBarsAreNotUsed" 9
  "qml.tst_liveScanPage" 10
  "LiveTracking.SyntheticRoomIsTrackedWithoutLossWithinTwoMillimetres" 9
  "qml.tst_builtInCamera" 9
  "PlaybackCamera.PlaysTheSequenceThroughTheRegistryAndRecordingsReplayIdentically" 8
  "AutomationDeliverable.RefusalsAndFailuresAreAnsweredAndANewScanCanStart" 8
  "qml.tst_scanSafety" 7
  "ProcessListTest.EndingARowAsksPolitelyThenForcesOnlyTheListedProcesses" 7
  "qml.tst_annotationClasses" 7
  "DenseCoarseSolve/DisplacedRoom.PostProcessingBringsItsKeyFramesBack/Exposed" 7
  "ProgramRunTest.AScanThatCannotBeSavedSaysWhereAndWhy" 6
  "qml.tst_sensorSettings" 6
  "RealsenseFWUpdateQML.UpdatesACameraAndPublishesTheOutcome" 6
  "SceneViewWorkflowTest.HomeKeyFramesTopViewSaveReopenAndOptimise" 6
  "DesignDistanceMaps.ScanAgainstItsOwnDesignIsCloseOnAnyThreadCountAndCached" 6
  "qml.tst_settingsPanes" 6
  "DesignDistanceMaps.TheDesignStaysOpenWhileMapsAreComputed" 6
  "DenseCoarseSolve/DisplacedRoom.PostProcessingBringsItsKeyFramesBack/AsRendered" 6
  "DenseCoarseSolve/ReopenedScanOptimisation.EndsWhereTheLiveScanEnds/0" 5
  "DesignCompareNewUser.ScannedStudioAgainstItsOwnDesignIsAlignedComparedAndPublished" 5
  "TrackingEnvelope.CameraReturningOverTheStoredFramesIsFoundAgainWithinTenFrames" 5
  "TrackingEnvelope.FastSweepIsTrackedFromTheLastFramesMotion" 5
  "DenseCoarseSolve.TakesDriftOutOfTheStudiosClosedPathAndItsPlyExport" 4
  "qml.tst_widgets" 4
  "LiveTracking.LostFramesAreRelocalisedNearThePathAndTrackedOn" 4
)

list(LENGTH orbex_test_cost_table orbex_cost_entries)
math(EXPR orbex_cost_last "${orbex_cost_entries} - 1")
foreach(orbex_cost_at RANGE 0 ${orbex_cost_last} 2)
  math(EXPR orbex_cost_value_at "${orbex_cost_at} + 1")
  list(GET orbex_test_cost_table ${orbex_cost_at} orbex_cost_test)
  list(GET orbex_test_cost_table ${orbex_cost_value_at} orbex_cost_seconds)
  list(FIND orbex_cost_tests "${orbex_cost_test}" orbex_cost_found)
  if(NOT orbex_cost_found EQUAL -1)
    set_tests_properties(${orbex_cost_test} PROPERTIES COST ${orbex_cost_seconds})
    if(orbex_cost_seconds GREATER_EQUAL orbex_heavy_test_seconds)
      set_tests_properties(${orbex_cost_test} PROPERTIES RESOURCE_GROUPS "heavy:1")
    endif()
  endif()
endforeach()
