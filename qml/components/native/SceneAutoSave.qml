import QtQuick 2.9
import Halvane 1.0

// The automatic save of a finished scan, until the scene view joins the program.
SceneViewAutoSave {}
