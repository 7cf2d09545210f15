// Makes the data-set layer's components known to the stored-form reader by class name.
#pragma once

// Registers TDataSource, TDataSetProvider and TClientDataSet. Call it once before reading a form
// that holds them (calling it again is harmless).
void RegisterDataSetClasses();
