#pragma once

/** How the grid presents a column's values. */
enum class GridColumnType {
    Text,
    /** 0 or Null unticked, any other number ticked. */
    CheckBox,
};
