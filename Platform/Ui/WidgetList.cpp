/*
 * Keeps a GTK tree view's rows as a one-column tree store of item ids and answers every list call
 * by walking that store. Each entry point gets the view through TreeOf and then the store through
 * StoreOf, which swaps in the id store on first use. Items are located by a depth-first Find from
 * the top, so an id is looked up anywhere in the tree, not only in one container. Columns are tree
 * view columns tagged with a property id, and their cells get text from one ListCellText callback
 * kept on the view, which CellText asks each time a row is drawn.
 */
#include "Platform/Ui/WidgetList.h"

#include "Platform/Ui/WidgetPrivate.h"

#include <set>

namespace Platform::Ui {

using namespace Private;

namespace {

// Null for an invalid reference or a widget that is no tree view; each caller turns that into
// false, 0 or no action.
GtkTreeView* TreeOf(WidgetRef list) {
    return WidgetIsValid(list) && GTK_IS_TREE_VIEW(W(list)) ? GTK_TREE_VIEW(W(list)) : nullptr;
}

// The list's rows: one id column in a tree store, put in place of any other model (a list
// made by an interface file).
GtkTreeStore* StoreOf(GtkTreeView* tree) {
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    if (model && GTK_IS_TREE_STORE(model) && gtk_tree_model_get_n_columns(model) == 1 &&
        gtk_tree_model_get_column_type(model, 0) == G_TYPE_UINT)
        return GTK_TREE_STORE(model);
    GtkTreeStore* store = gtk_tree_store_new(1, G_TYPE_UINT);
    // The view takes its own reference to the model, so the one from gtk_tree_store_new is dropped
    // next and the returned store lives as long as the view holds it.
    gtk_tree_view_set_model(tree, GTK_TREE_MODEL(store));
    g_object_unref(store);
    return store;
}

std::uint32_t IdAt(GtkTreeModel* model, GtkTreeIter* iter) {
    guint id = 0;
    gtk_tree_model_get(model, iter, 0, &id, -1);
    return id;
}

// Pre-order search of everything under `parent` (the whole list for null): each row is tested
// before its children and the first match wins, which is the only one since AddListItems refuses
// ids already present.
bool Find(GtkTreeModel* model, GtkTreeIter* parent, std::uint32_t id, GtkTreeIter& found) {
    GtkTreeIter child;
    for (gboolean ok = gtk_tree_model_iter_children(model, &child, parent); ok;
         ok = gtk_tree_model_iter_next(model, &child)) {
        if (IdAt(model, &child) == id) {
            found = child;
            return true;
        }
        if (Find(model, &child, id, found)) return true;
    }
    return false;
}

// The container's iterator; `root` is set for the top of the list.
bool Container(GtkTreeModel* model, std::uint32_t container, GtkTreeIter& iter, bool& root) {
    // 0 names the top of the list, which is no row, so it needs no search and leaves `iter` unset;
    // callers then pass null as the parent.
    root = container == kListRoot;
    return root || Find(model, nullptr, container, iter);
}

// Appends the ids of `parent`'s rows in row order, each row's own items right after it when
// `recurse`: top rows A (holding B) and C give A, B, C, and without recursion A, C.
void Collect(GtkTreeModel* model, GtkTreeIter* parent, bool recurse, std::vector<std::uint32_t>& ids) {
    GtkTreeIter child;
    for (gboolean ok = gtk_tree_model_iter_children(model, &child, parent); ok;
         ok = gtk_tree_model_iter_next(model, &child)) {
        ids.push_back(IdAt(model, &child));
        if (recurse) Collect(model, &child, true, ids);
    }
}

GtkTreeViewColumn* ColumnOf(GtkTreeView* tree, std::uint32_t property) {
    GList* columns = gtk_tree_view_get_columns(tree);
    GtkTreeViewColumn* found = nullptr;
    for (GList* c = columns; c && !found; c = c->next) {
        auto* column = GTK_TREE_VIEW_COLUMN(c->data);
        // Only columns marked with qx-property count; the marker is needed because property 0 is
        // stored as a null pointer, which alone would read the same as a column with no id at all.
        if (g_object_get_data(G_OBJECT(column), "qx-property") != nullptr &&
            GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(column), "qx-property-id")) == property)
            found = column;
    }
    g_list_free(columns);
    return found;
}

// Cell data function of each added column: it looks the callback up on the tree at every draw, so
// SetListCellText takes effect without touching the columns; with no callback, or an empty one,
// the cell shows an empty string.
void CellText(GtkTreeViewColumn* column, GtkCellRenderer* renderer, GtkTreeModel* model, GtkTreeIter* iter,
              gpointer data) {
    auto* tree = static_cast<GtkWidget*>(data);
    auto* text = static_cast<ListCellText*>(g_object_get_data(G_OBJECT(tree), "qx-cell-text"));
    const std::uint32_t property = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(column), "qx-property-id"));
    const std::string shown = text && *text ? (*text)(IdAt(model, iter), property) : std::string();
    g_object_set(renderer, "text", shown.c_str(), nullptr);
}

// Destroy function for the callback kept on the tree; GLib calls it when that data is replaced or
// the tree is finalized.
void DeleteCellText(gpointer data) { delete static_cast<ListCellText*>(data); }

}  // namespace

bool AddListItems(WidgetRef list, std::uint32_t container, const std::vector<std::uint32_t>& ids) {
    GtkTreeView* tree = TreeOf(list);
    if (!tree) return false;
    GtkTreeStore* store = StoreOf(tree);
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    GtkTreeIter parent;
    bool root = false;
    if (!Container(model, container, parent, root)) return false;
    // Every id is checked before any row is appended, so a failure leaves the list unchanged: ids
    // {5, 5} fail on the second 5 through `seen`, and an id already anywhere in the tree fails
    // through Find.
    std::set<std::uint32_t> seen;
    for (std::uint32_t id : ids) {
        GtkTreeIter existing;
        if (id == kListRoot || !seen.insert(id).second || Find(model, nullptr, id, existing)) return false;
    }
    for (std::uint32_t id : ids) {
        GtkTreeIter iter;
        // Appended after the container's existing rows; for the root, as top-level rows.
        gtk_tree_store_append(store, &iter, root ? nullptr : &parent);
        gtk_tree_store_set(store, &iter, 0, guint(id), -1);
    }
    return true;
}

bool RemoveListItems(WidgetRef list, std::uint32_t container, const std::vector<std::uint32_t>& ids) {
    GtkTreeView* tree = TreeOf(list);
    if (!tree) return false;
    GtkTreeStore* store = StoreOf(tree);
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    GtkTreeIter parent;
    bool root = false;
    if (!Container(model, container, parent, root)) return false;
    std::vector<std::uint32_t> doomed = ids;
    // An empty `ids` means all direct rows of the container, collected before anything is removed.
    if (doomed.empty()) Collect(model, root ? nullptr : &parent, false, doomed);
    std::vector<GtkTreeIter> iters;
    // Only the container's direct rows count; an id that sits deeper in the tree fails the call
    // here, before any row is removed.
    for (std::uint32_t id : doomed) {
        GtkTreeIter child;
        bool inContainer = false;
        for (gboolean ok = gtk_tree_model_iter_children(model, &child, root ? nullptr : &parent); ok && !inContainer;
             ok = gtk_tree_model_iter_next(model, &child))
            inContainer = IdAt(model, &child) == id;
        if (!inContainer) return false;
    }
    // Each id is searched again from the first row because removing a row shifts the rows after
    // it; gtk_tree_store_remove also drops every row under the removed one.
    for (std::uint32_t id : doomed) {
        GtkTreeIter child;
        for (gboolean ok = gtk_tree_model_iter_children(model, &child, root ? nullptr : &parent); ok;
             ok = gtk_tree_model_iter_next(model, &child)) {
            if (IdAt(model, &child) == id) {
                gtk_tree_store_remove(store, &child);
                break;
            }
        }
    }
    return true;
}

bool GetListItemsIn(WidgetRef list, std::uint32_t container, bool recurse, std::vector<std::uint32_t>& ids) {
    // Cleared first, so a failed call leaves `ids` empty.
    ids.clear();
    GtkTreeView* tree = TreeOf(list);
    if (!tree) return false;
    GtkTreeModel* model = GTK_TREE_MODEL(StoreOf(tree));
    GtkTreeIter parent;
    bool root = false;
    if (!Container(model, container, parent, root)) return false;
    Collect(model, root ? nullptr : &parent, recurse, ids);
    return true;
}

bool HasListItem(WidgetRef list, std::uint32_t item) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeIter iter;
    // kListRoot is the container of top rows, not an item, so it is never reported as present.
    return tree && item != kListRoot && Find(GTK_TREE_MODEL(StoreOf(tree)), nullptr, item, iter);
}

std::uint32_t GetListItemState(WidgetRef list, std::uint32_t item) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeIter iter;
    if (!tree || item == kListRoot || !Find(GTK_TREE_MODEL(StoreOf(tree)), nullptr, item, iter)) return 0;
    std::uint32_t state = 0;
    if (gtk_tree_selection_iter_is_selected(gtk_tree_view_get_selection(tree), &iter)) state |= kListItemSelected;
    // The tree's model is the store StoreOf just ensured, so `iter` belongs to it.
    GtkTreePath* path = gtk_tree_model_get_path(gtk_tree_view_get_model(tree), &iter);
    if (gtk_tree_view_row_expanded(tree, path)) state |= kListContainerOpen;
    gtk_tree_path_free(path);
    return state;
}

bool SetListItemSelected(WidgetRef list, std::uint32_t item, bool selected) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeIter iter;
    if (!tree || item == kListRoot || !Find(GTK_TREE_MODEL(StoreOf(tree)), nullptr, item, iter)) return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
    // Multiple mode lets several items stay selected; in the default single mode, selecting one
    // would clear the others.
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
    if (selected) gtk_tree_selection_select_iter(selection, &iter);
    else gtk_tree_selection_unselect_iter(selection, &iter);
    return true;
}

bool SetListContainerOpen(WidgetRef list, std::uint32_t item, bool open) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeIter iter;
    if (!tree || item == kListRoot || !Find(GTK_TREE_MODEL(StoreOf(tree)), nullptr, item, iter)) return false;
    GtkTreePath* path = gtk_tree_model_get_path(gtk_tree_view_get_model(tree), &iter);
    // FALSE opens only this row; rows it holds keep their own open state.
    if (open) gtk_tree_view_expand_row(tree, path, FALSE);
    else gtk_tree_view_collapse_row(tree, path);
    gtk_tree_path_free(path);
    return true;
}

void RedrawListItems(WidgetRef list, const std::vector<std::uint32_t>& ids) {
    GtkTreeView* tree = TreeOf(list);
    if (!tree) return;
    GtkTreeModel* model = GTK_TREE_MODEL(StoreOf(tree));
    if (ids.empty()) {
        gtk_widget_queue_draw(GTK_WIDGET(tree));
        return;
    }
    for (std::uint32_t id : ids) {
        GtkTreeIter iter;
        if (!Find(model, nullptr, id, iter)) continue;
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        // Emitting row-changed makes the view draw the row again, running CellText for its cells;
        // ids not in the list are skipped.
        gtk_tree_model_row_changed(model, path, &iter);
        gtk_tree_path_free(path);
    }
}

bool AddListColumn(WidgetRef list, std::uint32_t property, const std::string& titleUtf8, int minimumWidth,
                   int maximumWidth, std::uint32_t position) {
    GtkTreeView* tree = TreeOf(list);
    if (!tree || ColumnOf(tree, property)) return false;
    // Makes sure the model is the id store before the new column's cell function can read column
    // 0.
    StoreOf(tree);
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(column, titleUtf8.c_str());
    gtk_tree_view_column_pack_start(column, renderer, TRUE);
    gtk_tree_view_column_set_cell_data_func(column, renderer, CellText, tree, nullptr);
    gtk_tree_view_column_set_resizable(column, TRUE);
    if (minimumWidth > 0) gtk_tree_view_column_set_min_width(column, minimumWidth);
    // A maximum below the minimum is ignored, as is any width of 0 or less.
    if (maximumWidth > 0 && maximumWidth >= minimumWidth) gtk_tree_view_column_set_max_width(column, maximumWidth);
    g_object_set_data(G_OBJECT(column), "qx-property", GINT_TO_POINTER(1));
    g_object_set_data(G_OBJECT(column), "qx-property-id", GUINT_TO_POINTER(property));
    // Counted before the insert, over all the view's columns: with 3 columns, position 1 goes
    // second, while 3 or 7 becomes -1, which appends.
    const int count = CountListColumns(list);
    gtk_tree_view_insert_column(tree, column, position >= std::uint32_t(count) ? -1 : int(position));
    return true;
}

bool RemoveListColumn(WidgetRef list, std::uint32_t property) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeViewColumn* column = tree ? ColumnOf(tree, property) : nullptr;
    if (!column) return false;
    gtk_tree_view_remove_column(tree, column);
    return true;
}

int CountListColumns(WidgetRef list) {
    GtkTreeView* tree = TreeOf(list);
    return tree ? int(gtk_tree_view_get_n_columns(tree)) : 0;
}

bool GetListCellFrame(WidgetRef list, std::uint32_t item, std::uint32_t property, bool contentOnly, SFrame& frame) {
    GtkTreeView* tree = TreeOf(list);
    GtkTreeViewColumn* column = tree ? ColumnOf(tree, property) : nullptr;
    GtkTreeIter iter;
    if (!column || item == kListRoot || !Find(GTK_TREE_MODEL(StoreOf(tree)), nullptr, item, iter)) return false;
    GtkTreePath* path = gtk_tree_model_get_path(gtk_tree_view_get_model(tree), &iter);
    // A row inside a closed container is not shown.
    bool shown = true;
    GtkTreePath* up = gtk_tree_path_copy(path);
    // Climbs the ancestors, checking that each is open: for path 2:0:1 it checks 2:0 and then 2,
    // and stops once the path is empty.
    while (shown && gtk_tree_path_up(up) && gtk_tree_path_get_depth(up) > 0)
        shown = gtk_tree_view_row_expanded(tree, up);
    gtk_tree_path_free(up);
    GdkRectangle area{0, 0, 0, 0};
    if (shown) {
        if (contentOnly) gtk_tree_view_get_cell_area(tree, path, column, &area);
        else gtk_tree_view_get_background_area(tree, path, column, &area);
    }
    gtk_tree_path_free(path);
    // A row not yet laid out gives an empty area.
    if (!shown || area.height <= 0) return false;
    int x = 0, y = 0;
    // Cell areas are in the bin window, which lies below the header; converting adds that offset
    // so the frame is in the list widget's coordinates.
    gtk_tree_view_convert_bin_window_to_widget_coords(tree, area.x, area.y, &x, &y);
    frame = SFrame{double(x), double(y), double(area.width), double(area.height)};
    return true;
}

void SetListCellText(WidgetRef list, ListCellText text) {
    GtkTreeView* tree = TreeOf(list);
    if (!tree) return;
    // Replacing the data frees the previous callback through DeleteCellText; the redraw then asks
    // the new one for every shown cell.
    g_object_set_data_full(G_OBJECT(tree), "qx-cell-text", new ListCellText(std::move(text)), DeleteCellText);
    gtk_widget_queue_draw(GTK_WIDGET(tree));
}

}  // namespace Platform::Ui
