import QtQuick 2.9

// The display unit, chosen in place: writes the global unit choice.
ComboBoxHV {
    model: mainData && mainData.unitOptions ? mainData.unitOptions.getStringList() : []
    controlValue: mainData ? mainData.selectedUnitIndex : 0
    onSelected: {
        if (mainData && mainData.globalSettings && selectedIndex !== mainData.selectedUnitIndex)
            mainData.globalSettings.unitChoiceIndex = selectedIndex;
    }
}
