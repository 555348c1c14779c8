#!/usr/bin/python3
"""Rewrites PaddleOCR's ONNX text detector and line recognizer so that OpenCV 4.6's dnn
module runs them with the same results.

    convert_ocr_models.py detector   IN.onnx OUT.onnx
    convert_ocr_models.py recognizer IN.onnx OUT.onnx

OpenCV 4.6 reads Clip bounds only as attributes, applies Constant nodes feeding Add/Mul
on the wrong axis, cannot infer shapes through Shape/Slice/Concat, and fixes the width of
Squeeze and ReduceMean outputs at the first input it sees. Every rewrite here computes the
same function as the original graph.
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper


def constants_to_initializers(graph):
    kept = []
    for node in graph.node:
        if node.op_type == "Constant":
            value = next(a for a in node.attribute if a.name == "value")
            tensor = onnx.TensorProto()
            tensor.CopyFrom(value.t)
            tensor.name = node.output[0]
            graph.initializer.append(tensor)
        else:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)


def initializer_values(graph):
    return {t.name: numpy_helper.to_array(t) for t in graph.initializer}


def clip_bounds_to_attributes(graph):
    values = initializer_values(graph)
    for node in graph.node:
        if node.op_type != "Clip" or len(node.input) == 1:
            continue
        names = list(node.input)
        bounds = {"min": names[1] if len(names) > 1 else "", "max": names[2] if len(names) > 2 else ""}
        del node.input[1:]
        for key, name in bounds.items():
            if name:
                node.attribute.append(helper.make_attribute(key, float(values[name])))


def add_initializer(graph, name, array):
    graph.initializer.append(numpy_helper.from_array(array, name))
    return name


def fix_input_shape(graph, dims):
    init_names = {t.name for t in graph.initializer}
    inp = next(i for i in graph.input if i.name not in init_names)
    shape = inp.type.tensor_type.shape
    del shape.dim[:]
    for d in dims:
        shape.dim.add().dim_value = d


def shape_chain_to_constant(graph):
    """Reshape(x, Concat(Slice(Shape(x), 0, 2), [-1])) becomes Reshape(x, [1, C, -1])."""
    producers = {o: n for n in graph.node for o in n.output}
    values = initializer_values(graph)
    dropped = set()
    for node in graph.node:
        if node.op_type != "Reshape":
            continue
        concat = producers.get(node.input[1])
        if concat is None or concat.op_type != "Concat":
            continue
        sliced = producers.get(concat.input[0])
        shape = producers.get(sliced.input[0]) if sliced is not None else None
        if shape is None or sliced.op_type != "Slice" or shape.op_type != "Shape":
            continue
        channels = channels_of(graph, shape.input[0], producers, values)
        tail = values[concat.input[1]].astype(np.int64)
        target = np.concatenate([np.array([1, channels], dtype=np.int64), tail])
        node.input[1] = add_initializer(graph, node.input[1] + ".const", target)
        dropped.update(id(n) for n in (concat, sliced, shape))
    kept = [n for n in graph.node if id(n) not in dropped]
    del graph.node[:]
    graph.node.extend(kept)


def channels_of(graph, tensor, producers, values):
    """Channel count of a feature map: the output channels of the convolution behind it."""
    node = producers[tensor]
    while node.op_type != "Conv":
        node = producers[node.input[0]]
    return int(values[node.input[1]].shape[0])


def squeeze_to_reshape(graph, shapes):
    """Squeeze nodes become Reshape to a fixed shape with -1 on the width (time) axis."""
    for node in graph.node:
        if node.op_type != "Squeeze":
            continue
        target = shapes[node.output[0]]
        node.op_type = "Reshape"
        del node.attribute[:]
        node.input.append(add_initializer(graph, node.output[0] + ".shape", np.array(target, dtype=np.int64)))


def reduce_mean_to_matmul(graph, last_dim):
    """ReduceMean over the last axis (keepdims) becomes MatMul with a column of 1/C."""
    for node in graph.node:
        if node.op_type != "ReduceMean":
            continue
        axes = next(a.ints for a in node.attribute if a.name == "axes")
        keepdims = [a.i for a in node.attribute if a.name == "keepdims"]
        if list(axes) != [-1] or (keepdims and keepdims[0] != 1):
            raise SystemExit("unexpected ReduceMean %s" % node.name)
        c = last_dim[node.input[0]]
        node.op_type = "MatMul"
        del node.attribute[:]
        column = np.full((c, 1), 1.0 / c, dtype=np.float32)
        node.input.append(add_initializer(graph, node.output[0] + ".mean", column))


def layer_norm_scale_to_matmul(graph):
    """Mul(Div(x - mean, std), gamma) becomes MatMul(.., diag(gamma))."""
    producers = {o: n for n in graph.node for o in n.output}
    values = initializer_values(graph)
    for node in graph.node:
        if node.op_type != "Mul" or node.input[1] not in values:
            continue
        source = producers.get(node.input[0])
        gamma = values[node.input[1]]
        if source is None or source.op_type != "Div" or gamma.ndim != 1 or gamma.size < 2:
            continue
        node.op_type = "MatMul"
        node.input[1] = add_initializer(graph, node.output[0] + ".diag", np.diag(gamma).astype(np.float32))


def infer(model):
    """Shapes of every tensor for the fixed input, by ONNX's own shape inference."""
    inferred = onnx.shape_inference.infer_shapes(model)
    shapes = {}
    for vi in list(inferred.graph.value_info) + list(inferred.graph.output) + list(inferred.graph.input):
        dims = vi.type.tensor_type.shape.dim
        shapes[vi.name] = [d.dim_value if d.HasField("dim_value") else -1 for d in dims]
    return shapes


def convert_detector(model):
    constants_to_initializers(model.graph)
    clip_bounds_to_attributes(model.graph)


def convert_recognizer(model, input_shape=(1, 3, 48, 320)):
    graph = model.graph
    constants_to_initializers(graph)
    clip_bounds_to_attributes(graph)
    fix_input_shape(graph, input_shape)
    shape_chain_to_constant(graph)
    shapes = infer(model)
    time_steps = shapes[graph.output[0].name][1]
    for name, dims in shapes.items():
        # The time axis is the only one that follows the line width: mark it with -1.
        shapes[name] = [-1 if d == time_steps else d for d in dims]
    squeeze_to_reshape(graph, shapes)
    reduce_mean_to_matmul(graph, {n: d[-1] for n, d in shapes.items() if d})
    layer_norm_scale_to_matmul(graph)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("detector", "recognizer"):
        print(__doc__, file=sys.stderr)
        return 2
    model = onnx.load(argv[2])
    (convert_detector if argv[1] == "detector" else convert_recognizer)(model)
    onnx.save(model, argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
