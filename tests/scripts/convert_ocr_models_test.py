#!/usr/bin/python3
"""The model rewrites keep what a graph computes: small graphs with the patterns found in
PaddleOCR's models, evaluated before and after the rewrite by a reference evaluator, at
the width the rewrite was made for and at another one."""
import importlib.util
import os
import sys
import unittest

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "convert_ocr_models", os.path.join(HERE, "..", "..", "scripts", "convert_ocr_models.py"))
convert = importlib.util.module_from_spec(spec)
spec.loader.exec_module(convert)


def attrs(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def run(model, feed):
    """Reference evaluation of the few operators used here, by their ONNX definitions."""
    values = {t.name: numpy_helper.to_array(t) for t in model.graph.initializer}
    values.update(feed)
    for node in model.graph.node:
        a = attrs(node)
        x = [values[i] if i else None for i in node.input]
        op = node.op_type
        if op == "Constant":
            out = numpy_helper.to_array(a["value"])
        elif op == "Conv":
            w = x[1]
            n, c, h, wd = x[0].shape
            k, _, kh, kw = w.shape
            out = np.zeros((n, k, h - kh + 1, wd - kw + 1), dtype=np.float32)
            for i in range(out.shape[2]):
                for j in range(out.shape[3]):
                    patch = x[0][:, :, i:i + kh, j:j + kw]
                    out[:, :, i, j] = np.einsum("nchw,kchw->nk", patch, w)
        elif op == "Clip":
            lo = x[1] if len(x) > 1 else a.get("min", -np.inf)
            hi = x[2] if len(x) > 2 else a.get("max", np.inf)
            out = np.clip(x[0], lo, hi)
        elif op == "Shape":
            out = np.array(x[0].shape, dtype=np.int64)
        elif op == "Slice":
            axes = x[3] if len(x) > 3 else range(len(x[1]))
            index = [slice(None)] * x[0].ndim
            for axis, start, end in zip(axes, x[1], x[2]):
                index[int(axis)] = slice(int(start), int(end))
            out = x[0][tuple(index)]
        elif op == "Concat":
            out = np.concatenate(x, axis=a["axis"])
        elif op == "Reshape":
            shape = [x[0].shape[i] if d == 0 else int(d) for i, d in enumerate(x[1])]
            out = x[0].reshape(shape)
        elif op == "Squeeze":
            out = np.squeeze(x[0], axis=tuple(a["axes"]))
        elif op == "Transpose":
            out = np.transpose(x[0], a["perm"])
        elif op == "ReduceMean":
            out = np.mean(x[0], axis=tuple(a["axes"]), keepdims=bool(a.get("keepdims", 1)))
        elif op in ("Add", "Sub", "Mul", "Div", "Pow", "MatMul"):
            fn = {"Add": np.add, "Sub": np.subtract, "Mul": np.multiply, "Div": np.divide,
                  "Pow": np.power, "MatMul": np.matmul}[op]
            out = fn(x[0], x[1])
        elif op == "Sqrt":
            out = np.sqrt(x[0])
        else:
            raise AssertionError("operator %s not evaluated here" % op)
        values[node.output[0]] = np.asarray(out, dtype=x[0].dtype if x and x[0] is not None else None)
    return values[model.graph.output[0].name]


def const(name, array):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(np.asarray(array), name))


def recognizer_like():
    """Conv, hard-swish Clip with bound inputs, the flatten-by-shape chain, a layer norm,
    and the Slice + Squeeze of the attention heads."""
    rng = np.random.default_rng(7)
    nodes = [
        const("w", rng.normal(size=(4, 3, 2, 1)).astype(np.float32)),
        helper.make_node("Conv", ["x", "w"], ["conv"]),
        const("lo", np.float32(0)), const("hi", np.float32(6)),
        helper.make_node("Clip", ["conv", "lo", "hi"], ["clipped"]),
        helper.make_node("Shape", ["clipped"], ["shape"]),
        const("s0", np.array([0], np.int64)), const("s2", np.array([2], np.int64)),
        helper.make_node("Slice", ["shape", "s0", "s2", "s0"], ["head"]),
        const("minus1", np.array([-1], np.int64)),
        helper.make_node("Concat", ["head", "minus1"], ["flat_shape"], axis=0),
        helper.make_node("Reshape", ["clipped", "flat_shape"], ["flat"]),
        helper.make_node("Transpose", ["flat"], ["seq"], perm=[0, 2, 1]),
        helper.make_node("ReduceMean", ["seq"], ["mean"], axes=[-1]),
        helper.make_node("Sub", ["seq", "mean"], ["centred"]),
        const("two", np.float32(2)),
        helper.make_node("Pow", ["centred", "two"], ["sq"]),
        helper.make_node("ReduceMean", ["sq"], ["var"], axes=[-1]),
        const("eps", np.float32(1e-5)),
        helper.make_node("Add", ["var", "eps"], ["var_eps"]),
        helper.make_node("Sqrt", ["var_eps"], ["std"]),
        helper.make_node("Div", ["centred", "std"], ["normed"]),
        const("gamma", np.array([0.5, 2.0, -1.0, 3.0], np.float32)),
        helper.make_node("Mul", ["normed", "gamma"], ["scaled"]),
        const("beta", np.array([0.1, 0.2, 0.3, 0.4], np.float32)),
        helper.make_node("Add", ["scaled", "beta"], ["ln"]),
        const("heads_shape", np.array([0, -1, 2, 2], np.int64)),
        helper.make_node("Reshape", ["ln", "heads_shape"], ["heads"]),
        helper.make_node("Transpose", ["heads"], ["heads_first"], perm=[2, 0, 1, 3]),
        const("one", np.array([1], np.int64)),
        helper.make_node("Slice", ["heads_first", "s0", "one", "s0"], ["head0"]),
        helper.make_node("Squeeze", ["head0"], ["y"], axes=[0]),
    ]
    graph = helper.make_graph(
        nodes, "rec",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 2, "w"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, "t", 2])])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", 12)])


class RewritesKeepTheFunction(unittest.TestCase):
    def check(self, original, rewritten, widths):
        rng = np.random.default_rng(1)
        for width in widths:
            with self.subTest(width=width):
                x = rng.normal(size=(1, 3, 2, width)).astype(np.float32) * 4
                expected = run(original, {"x": x})
                actual = run(rewritten, {"x": x})
                self.assertEqual(expected.shape, actual.shape)
                np.testing.assert_allclose(actual, expected, rtol=1e-5, atol=1e-5)

    def test_recognizer_at_its_width_and_others(self):
        original = recognizer_like()
        rewritten = onnx.ModelProto()
        rewritten.CopyFrom(original)
        convert.convert_recognizer(rewritten, input_shape=(1, 3, 2, 8))
        ops = [n.op_type for n in rewritten.graph.node]
        for gone in ("Constant", "Shape", "Squeeze", "ReduceMean"):
            self.assertNotIn(gone, ops)
        self.assertTrue(all(len(n.input) == 1 for n in rewritten.graph.node if n.op_type == "Clip"))
        self.check(original, rewritten, widths=[8, 5, 21])

    def test_detector_keeps_shapes_open(self):
        original = recognizer_like()
        rewritten = onnx.ModelProto()
        rewritten.CopyFrom(original)
        convert.convert_detector(rewritten)
        self.assertNotIn("Constant", [n.op_type for n in rewritten.graph.node])
        self.check(original, rewritten, widths=[8, 13])


if __name__ == "__main__":
    unittest.main()
