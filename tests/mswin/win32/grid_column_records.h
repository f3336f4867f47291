// The window-layer records the column fields of a grid get when their form is made: the grid's
// colour and font answers for a bound cell come from them. A test without the presentation
// layer's forms gives each shown column of the area a presentation array and a blank record.
#pragma once

#include <memory>
#include <vector>

#include "mswin/core/forms/wc_form_rec.h"
#include "present/objects/pi_array.h"
#include "vnt/sm_grid.h"

namespace grid_test {

struct ColumnRecords {
    std::vector<std::unique_ptr<WcFieldRec>> records;
    std::vector<PiObject *> objects;
    void give(SmArea *area)
    {
        for (int c = 1; SmWidget *widget = sm_grid_shown_column(area, c); c++) {
            PiArray *array = pi_widget_array(widget);
            if (!array)
                array = pi_array_new(nullptr, widget, 0);
            if (!array || !array->objects || array->objects[0].driver_object)
                continue;
            auto record = std::make_unique<WcFieldRec>();
            array->objects[0].kind = PI_KIND_GRID_COLUMN;
            array->objects[0].driver_object = record.get();
            objects.push_back(&array->objects[0]);
            records.push_back(std::move(record));
        }
    }
    ~ColumnRecords() { take_back(); }
    // Before the screen closes: the records are the test's, not the layer's.
    void take_back()
    {
        for (PiObject *object : objects)
            object->driver_object = nullptr;
        objects.clear();
        records.clear();
    }
};

} // namespace grid_test
